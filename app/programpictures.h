#pragma once
// The program's own pictures: the interface module that the main window
// shows beside the interface settings (the place to right-click for its
// menu), and the program's icon in the About window and in the title bar of
// every window. Each is drawn on a transparent ground, so the window's
// colour shows around it.
class TImage;

namespace programpictures {

void ShowInterfaceModule(TImage* image);
void ShowProgramIcon(TImage* image);
// Makes the program's icon the application's, shown in every title bar.
void UseProgramIconForWindows();

}  // namespace programpictures
