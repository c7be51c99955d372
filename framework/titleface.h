#pragma once
// The face window managers draw captions in, as the platform names it.
#include <QFont>

// Asked of the platform once per application: with a platform theme that
// names no title face, each question is a font configuration search that
// costs about as much as laying out a small window, and every window asks
// as it is shown and again once the window manager has framed it.
QFont WindowTitleFace();
