// The grid's settings objects: defaults, which setters repaint the grid,
// the checks and events of the others, and what Assign copies.
#include <gtest/gtest.h>

#include <QWidget>
#include <functional>

#include "framework/forms.h"
#include "grid/duruzav.h"
#include "grid/zgdd.h"

namespace {

class SettingsTest : public ::testing::Test {
 protected:
  SettingsTest() {
    grid.SetBounds(0, 0, 200, 100);
    form.Show();
    grid.SetParent(&form);
    grid.Show();
    grid.Repaint();
  }
  // Whether the grid paints again after the action.
  bool Repaints(const std::function<void()>& action) {
    // Painting first flushes whatever earlier steps left invalidated, so any later change of
    // PaintCycle can only come from the action.
    grid.Repaint();
    const int cycle = grid.PaintCycle();
    action();
    // Update paints at once what the action invalidated. Without it, a pending invalidation would
    // not have moved the counter yet, and the action would seem only to store.
    grid.Update();
    // This counts paints, not cells. A setter that invalidates nothing leaves the cycle as it was
    // read.
    return grid.PaintCycle() != cycle;
  }
  // The grid is parented to this form in the constructor, and both are shown before the first
  // paint, so every test starts from a visible, painted grid.
  TForm form{nullptr};
  TVudUvizidIzed grid{&form};
};

TEST_F(SettingsTest, NewObjectsStartAtTheirDefaults) {
  EXPECT_EQ(grid.BackGround()->Display(), bdTile);
  EXPECT_EQ(grid.BackGround()->Cells(), bcNormal);
  EXPECT_EQ(grid.BackGround()->Color(), clWindow);
  EXPECT_EQ(grid.BackGround()->ColorTo(), clBtnFace);
  EXPECT_TRUE(grid.BackGround()->Bitmap()->Empty());
  EXPECT_FALSE(grid.Bands()->Active());
  EXPECT_EQ(grid.Bands()->PrimaryColor(), clInfoBk);
  EXPECT_EQ(grid.Bands()->SecondaryColor(), clWindow);
  // With the defaults two rows make one band cycle; SetPrimaryLength and SetSecondaryLength below
  // show how the period follows the lengths.
  EXPECT_EQ(grid.Bands()->Period(), 2);
  const TSortSettings& sort = *grid.SortSettings();
  EXPECT_TRUE(sort.AutoSortForGrouping && sort.Full && sort.AutoFormat);
  EXPECT_FALSE(sort.Show() || sort.IndexShow || sort.UndoSort || sort.FixedCols);
  EXPECT_EQ(sort.IndexColor, clYellow);
  EXPECT_EQ(sort.BlankPos, blFirst);
  EXPECT_EQ(sort.Direction, sdAscending);
  EXPECT_EQ(sort.Row(), 0);
  const TControlLook& look = *grid.ControlLook();
  EXPECT_EQ(look.Color(), clBlack);
  EXPECT_EQ(look.CommentColor(), clRed);
  EXPECT_EQ(look.CheckSize(), 15);
  EXPECT_EQ(look.RadioSize(), 10);
  EXPECT_EQ(look.ControlStyle(), csWinXP);
  EXPECT_EQ(look.FixedGradientFrom(), clNone);
  EXPECT_EQ(look.ProgressBorderColor, clGray);
  EXPECT_EQ(look.ProgressMarginX(), 2);
  EXPECT_EQ(look.ProgressMarginY(), 2);
  EXPECT_EQ(grid.Grouping()->HeaderLineColor, clBlue);
  EXPECT_EQ(grid.Grouping()->SummaryLineWidth, 2);
  EXPECT_EQ(grid.Grouping()->HeaderColor, clNone);
  EXPECT_TRUE(grid.DragDropSettings()->OleAcceptFiles && grid.DragDropSettings()->OleAcceptText);
  EXPECT_FALSE(grid.DragDropSettings()->OleDropTarget() || grid.OleDropTargetRegistered());
  EXPECT_EQ(grid.Balloon()->AutoHideDelay, -1);
  EXPECT_EQ(grid.Balloon()->InitialDelay, -1);
  EXPECT_FALSE(grid.Balloon()->Enable());
  EXPECT_EQ(grid.ShowModified()->Color(), clYellow);
  EXPECT_FALSE(grid.ShowModified()->Enabled);
  EXPECT_EQ(grid.DragScrollOptions()->Delays()->InitialDelay, 1000);
  EXPECT_EQ(grid.DragScrollOptions()->Delays()->RepeatDelay, 250);
  EXPECT_EQ(grid.DragScrollOptions()->Margins()->RightMargin, 50);
  EXPECT_EQ(grid.Filter()->Count(), 0);
  // The filter collection is owned by the grid that holds it.
  EXPECT_EQ(grid.Filter()->GetOwner(), &grid);
  // A condition made on its own, outside any filter, starts from the same defaults as one the
  // filter makes.
  TFilterData condition;
  EXPECT_TRUE(condition.CaseSensitive);
  EXPECT_EQ(condition.Data, fcVirtual);
  EXPECT_EQ(condition.Operation, foSHORT);
}

TEST_F(SettingsTest, LookSettersRepaintAndTheOthersOnlyStore) {
  TBitmap glyph;
  glyph.SetSize(8, 8);
  TFont activeFont;
  activeFont.SetSize(14);
  struct Case {
    const char* what;
    std::function<void()> set;
    bool repaints;
  };
  const Case cases[] = {
      {"BackGround.Left", [&] { grid.BackGround()->SetLeft(4); }, true},
      {"BackGround.Display", [&] { grid.BackGround()->SetDisplay(bdGradientVert); }, true},
      {"BackGround.Bitmap", [&] { grid.BackGround()->SetBitmap(glyph); }, true},
      {"Bands.PrimaryColor while off", [&] { grid.Bands()->SetPrimaryColor(clAqua); }, false},
      {"Bands.PrimaryLength while off", [&] { grid.Bands()->SetPrimaryLength(2); }, false},
      {"Bands.Active", [&] { grid.Bands()->SetActive(true); }, true},
      {"Bands.SecondaryLength while on", [&] { grid.Bands()->SetSecondaryLength(3); }, true},
      {"SortSettings.Show unchanged", [&] { grid.SortSettings()->SetShow(false); }, false},
      {"SortSettings.Show", [&] { grid.SortSettings()->SetShow(true); }, true},
      {"SortSettings.UpGlyph", [&] { grid.SortSettings()->SetUpGlyph(glyph); }, false},
      {"ControlLook.CheckSize", [&] { grid.ControlLook()->SetCheckSize(20); }, true},
      {"ControlLook.CheckedGlyph", [&] { grid.ControlLook()->SetCheckedGlyph(glyph); }, true},
      {"ControlLook.ProgressXP", [&] { grid.ControlLook()->SetProgressXP(true); }, true},
      {"ControlLook.FixedGradientFrom", [&] { grid.ControlLook()->SetFixedGradientFrom(clRed); }, true},
      {"ControlLook.FixedGradientTo clNone", [&] { grid.ControlLook()->SetFixedGradientTo(clNone); }, false},
      {"URLColor while URLs are hidden", [&] { grid.SetURLColor(clRed); }, false},
      {"URLShow", [&] { grid.SetURLShow(true); }, true},
      {"URLColor while URLs show", [&] { grid.SetURLColor(clGreen); }, true},
      {"Look unchanged", [&] { grid.SetLook(glXP); }, false},
      {"Look", [&] { grid.SetLook(glSoft); }, true},
      {"ActiveCellColorTo", [&] { grid.SetActiveCellColorTo(clRed); }, true},
      {"ShowModified.Color", [&] { grid.ShowModified()->SetColor(clLime); }, true},
      {"SelectionColor unchanged", [&] { grid.SetSelectionColor(grid.Props().SelectionColor); }, false},
      {"SelectionTextColor", [&] { grid.SetSelectionTextColor(clRed); }, true},
      {"ShowSelection", [&] { grid.SetShowSelection(false); }, true},
      {"VAlignment", [&] { grid.SetVAlignment(vtaBottom); }, true},
      {"FixedFooters", [&] { grid.SetFixedFooters(1); }, true},
      {"MaxEditLength", [&] { grid.SetMaxEditLength(5); }, false},
      {"XYOffset", [&] { grid.SetXYOffset({4, 3}); }, true},
      {"ActiveCellFont", [&] { grid.SetActiveCellFont(activeFont); }, true},
  };
  // The cases run in order on one grid, so each sees the state the earlier ones left.
  // Bands.PrimaryColor is set while the bands are still off and paints nothing.
  // Bands.SecondaryLength follows Bands.Active and paints. URLColor paints only after URLShow has
  // been turned on.
  for (const Case& c : cases) EXPECT_EQ(Repaints(c.set), c.repaints) << c.what;
  // PrimaryLength 2 plus SecondaryLength 3, both set in the cases, give a period of 5.
  EXPECT_EQ(grid.Bands()->Period(), 5);
  // Lengths that leave no band at all still give a period to count rows by.
  grid.Bands()->SetPrimaryLength(0);
  grid.Bands()->SetSecondaryLength(-2);
  // Lengths of 0 and -2 give a period of 1, not 0 or less.
  EXPECT_EQ(grid.Bands()->Period(), 1);
  // The up glyph was stored even though setting it caused no paint.
  EXPECT_EQ(grid.SortSettings()->GetUpGlyph()->Width(), 8);
  EXPECT_EQ(grid.Props().URLColor, clGreen);
  EXPECT_EQ(grid.Props().Look, glSoft);
  // XYOffset is read back as a field, after SetXYOffset stored {4, 3}.
  EXPECT_EQ(grid.XYOffset, (TPoint{4, 3}));
  EXPECT_EQ(grid.ActiveCellFont()->Size(), 14);
}

TEST_F(SettingsTest, MaxEditLengthLimitsAnOpenEditor) {
  grid.SetOptions(grid.Options() | goEditing);
  // ShowEditor opens the inplace editor only because goEditing was added first.
  grid.ShowEditor();
  ASSERT_NE(grid.InplaceEditor(), nullptr);
  // The length is set after the editor is open. It reaches that editor as well as the stored
  // property.
  grid.SetMaxEditLength(5);
  EXPECT_EQ(grid.InplaceEditor()->MaxLength(), 5);
  EXPECT_EQ(grid.Props().MaxEditLength, 5);
}

TEST_F(SettingsTest, FixedGradientColoursReachTheGridAsRGB) {
  grid.ControlLook()->SetFixedGradientFrom(clBtnFace);
  grid.ControlLook()->SetFixedGradientTo(clNavy);
  // The From colour reaches the grid through ColorToRGB, so a system colour such as clBtnFace
  // arrives as its RGB value. clNavy is already RGB and arrives unchanged.
  EXPECT_EQ(grid.GradientRUDFrom(), ColorToRGB(clBtnFace));
  EXPECT_EQ(grid.GradientRUDTo(), clNavy);
  // Setting From back to clNone changes the ControlLook value, but the grid keeps the last RGB
  // gradient colour.
  grid.ControlLook()->SetFixedGradientFrom(clNone);
  EXPECT_EQ(grid.ControlLook()->FixedGradientFrom(), clNone);
  EXPECT_EQ(grid.GradientRUDFrom(), ColorToRGB(clBtnFace));
}

TEST_F(SettingsTest, SortRowMayNotPassTheFixedRows) {
  grid.SetFixedRows(2);
  // With 2 fixed rows, row 2 is accepted. Only a larger row, 3, is refused with the message below.
  grid.SortSettings()->SetRow(2);
  EXPECT_EQ(grid.SortSettings()->Row(), 2);
  try {
    grid.SortSettings()->SetRow(3);
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message, "Sort row should be smaller than number of fixed rows");
  }
  // A refused row leaves the previous one in place.
  EXPECT_EQ(grid.SortSettings()->Row(), 2);
}

TEST_F(SettingsTest, FilterConditionsByColumnAndIndex) {
  TFilter& filter = *grid.Filter();
  // GetColFilter makes a condition for a column that has none, and afterwards returns that same
  // object.
  TFilterData* third = filter.GetColFilter(3);
  EXPECT_EQ(filter.Count(), 1);
  EXPECT_EQ(third->Column, 3);
  EXPECT_EQ(filter.GetColFilter(3), third);
  third->Condition = ">5";
  // The index is not honoured: the new condition goes to the end, after the column-3 one.
  TFilterData* inserted = filter.Insert(0);
  EXPECT_EQ(filter.GetItem(1), inserted);  // appended, whatever the index
  TFilterData model;
  model.Column = 7;
  model.Condition = "a*";
  model.CaseSensitive = false;
  model.Operation = foOR;
  // SetItem copies the model's fields into the existing item. The inserted pointer stays valid and
  // now carries the new values.
  filter.SetItem(1, model);
  EXPECT_EQ(inserted->Condition, "a*");
  EXPECT_EQ(inserted->Operation, foOR);
  EXPECT_FALSE(inserted->CaseSensitive);
  // Valid indices here are 0 and 1. Both 2 and -1 raise EListError, for reading and for deleting.
  EXPECT_THROW(filter.GetItem(2), EListError);
  EXPECT_THROW(filter.GetItem(-1), EListError);
  EXPECT_THROW(filter.Delete(2), EListError);

  TForm other(nullptr);
  TVudUvizidIzed copy(&other);
  copy.Filter()->Add();
  // Assign replaces the copy's own condition rather than adding to it, so the count is 2, not 3.
  // The items are new objects, not the source's.
  copy.Filter()->Assign(&filter);
  ASSERT_EQ(copy.Filter()->Count(), 2);
  EXPECT_EQ(copy.Filter()->GetItem(0)->Condition, ">5");
  EXPECT_NE(copy.Filter()->GetItem(0), third);
  EXPECT_EQ(model.Collection(), nullptr) << "a condition of its own is in no filter";
  EXPECT_EQ(inserted->Collection(), &filter);
  EXPECT_EQ(inserted->Index(), 1);
  // Deleting index 0 moves the later condition down, and its Index follows.
  filter.Delete(0);
  EXPECT_EQ(filter.GetItem(0), inserted);
  EXPECT_EQ(inserted->Index(), 0) << "a condition's place follows the ones taken out before it";
}

TEST_F(SettingsTest, EventsOfBalloonAndShowModified) {
  int enableChanges = 0, modifiedChanges = 0;
  grid.Balloon()->OnEnableChange = [&](TObject* sender) {
    EXPECT_EQ(sender, grid.Balloon());
    ++enableChanges;
  };
  // The event fires once and reports the balloon settings object as sender.
  grid.Balloon()->SetEnable(true);
  EXPECT_EQ(enableChanges, 1);
  TBalloonSettings source;
  source.Transparency = 100;
  source.TextColor = clRed;
  source.ReshowDelay = 30;
  grid.Balloon()->Transparency = 7;
  // SetBalloon takes TextColor, ReshowDelay and Enable (false) from the source but keeps the
  // target's Transparency of 7. Turning Enable off this way does not fire OnEnableChange.
  grid.SetBalloon(source);
  EXPECT_EQ(grid.Balloon()->Transparency, 7);
  EXPECT_EQ(grid.Balloon()->TextColor, clRed);
  EXPECT_EQ(grid.Balloon()->ReshowDelay, 30);
  EXPECT_FALSE(grid.Balloon()->Enable());
  EXPECT_EQ(enableChanges, 1);

  TShowModified modified;
  modified.OnChange = [&](TObject*) { ++modifiedChanges; };
  // Assigning the Enabled field directly fires no OnChange; only SetColor does, which is why the
  // count is 1.
  modified.Enabled = true;
  modified.SetColor(clAqua);
  EXPECT_EQ(modifiedChanges, 1);
  // Setting a whole ShowModified object copies both Enabled and Color and paints the grid.
  EXPECT_TRUE(Repaints([&] { grid.SetShowModified(modified); }));
  EXPECT_TRUE(grid.ShowModified()->Enabled);
  EXPECT_EQ(grid.ShowModified()->Color(), clAqua);
}

TEST_F(SettingsTest, AssignCopiesWhatEachClassCopies) {
  TForm otherForm(nullptr);
  TVudUvizidIzed other(&otherForm);
  TBitmap glyph;
  glyph.SetSize(5, 6);

  other.ControlLook()->SetCheckSize(22);
  other.ControlLook()->SetCheckedGlyph(glyph);
  other.ControlLook()->SetFlatButton(true);
  other.ControlLook()->CheckAlwaysActive = true;
  // ControlLook's Assign copies CheckSize, the checked glyph and CheckAlwaysActive, but not
  // FlatButton.
  grid.ControlLook()->Assign(other.ControlLook());
  EXPECT_EQ(grid.ControlLook()->CheckSize(), 22);
  EXPECT_EQ(grid.ControlLook()->CheckedGlyph()->Height(), 6);
  EXPECT_TRUE(grid.ControlLook()->CheckAlwaysActive);
  EXPECT_FALSE(grid.ControlLook()->FlatButton());

  other.Grouping()->HeaderColor = clRed;
  other.Grouping()->SummaryLine = true;
  other.Grouping()->HeaderLineWidth = 5;
  other.Grouping()->Summary = true;
  // Grouping's Assign copies HeaderColor and SummaryLine. It leaves HeaderLineWidth at 2 and
  // Summary off.
  grid.Grouping()->Assign(other.Grouping());
  EXPECT_EQ(grid.Grouping()->HeaderColor, clRed);
  EXPECT_TRUE(grid.Grouping()->SummaryLine);
  EXPECT_EQ(grid.Grouping()->HeaderLineWidth, 2);
  EXPECT_FALSE(grid.Grouping()->Summary);

  other.BackGround()->SetTop(9);
  other.BackGround()->SetBitmap(glyph);
  // SetBackGround copies both the offset and the bitmap from the other grid's background.
  grid.SetBackGround(*other.BackGround());
  EXPECT_EQ(grid.BackGround()->Top(), 9);
  EXPECT_EQ(grid.BackGround()->Bitmap()->Width(), 5);

  // The grid's own Assign takes the sorting, banding, grouping, filter and
  // drag-scroll settings along.
  other.SetFixedRows(1);
  other.SortSettings()->Column = 4;
  // SetRow(1) is accepted only because SetFixedRows(1) came first; the sort row may not pass the
  // fixed rows.
  other.SortSettings()->SetRow(1);
  other.SortSettings()->SetDownGlyph(glyph);
  other.Bands()->SetActive(true);
  other.Bands()->SetSecondaryLength(4);
  other.Bands()->Print = true;
  other.Filter()->GetColFilter(2)->Condition = "x";
  other.DragScrollOptions()->Active = true;
  other.DragScrollOptions()->Margins()->TopMargin = 9;
  other.DragScrollOptions()->Delays()->RepeatDelay = 99;
  // The copy is built on the same form as its source.
  TVudUvizidIzed copy(&otherForm);
  copy.Assign(&other);
  EXPECT_EQ(copy.SortSettings()->Column, 4);
  EXPECT_EQ(copy.SortSettings()->Row(), 1);
  EXPECT_EQ(copy.SortSettings()->GetDownGlyph()->Width(), 5);
  // The down glyph is copied into a bitmap of its own, not shared with the source.
  EXPECT_NE(copy.SortSettings()->GetDownGlyph(), other.SortSettings()->GetDownGlyph());
  EXPECT_TRUE(copy.Bands()->Active() && copy.Bands()->Print);
  // The period of 5 comes from the copied SecondaryLength of 4 together with the primary length.
  EXPECT_EQ(copy.Bands()->Period(), 5);
  EXPECT_EQ(copy.Filter()->GetColFilter(2)->Condition, "x");
  // HeaderColor red was set on the other grid's grouping earlier in this test, so the grid's own
  // Assign copied the grouping too.
  EXPECT_EQ(copy.Grouping()->HeaderColor, clRed);
  EXPECT_TRUE(copy.DragScrollOptions()->Active);
  EXPECT_EQ(copy.DragScrollOptions()->Margins()->TopMargin, 9);
  EXPECT_EQ(copy.DragScrollOptions()->Delays()->RepeatDelay, 99);

  // Another kind of source changes nothing.
  grid.Bands()->Assign(other.Grouping());
  // A grouping object given to Bands' Assign copies nothing, so the bands stay off even though the
  // other grid's are active.
  EXPECT_FALSE(grid.Bands()->Active());
}

// A look copied from another grid shows at once, as a look set property by
// property does.
TEST_F(SettingsTest, CopyingALookRepaintsTheGrid) {
  TForm otherForm(nullptr);
  TVudUvizidIzed other(&otherForm);
  other.Bands()->SetActive(true);
  other.ControlLook()->SetCheckSize(22);
  other.SortSettings()->SetShow(true);
  struct Case {
    const char* what;
    std::function<void()> assign;
  };
  const Case cases[] = {
      {"Bands", [&] { grid.Bands()->Assign(other.Bands()); }},
      {"ControlLook", [&] { grid.ControlLook()->Assign(other.ControlLook()); }},
      {"SortSettings", [&] { grid.SortSettings()->Assign(other.SortSettings()); }},
      {"BackGround", [&] { grid.BackGround()->Assign(other.BackGround()); }},
  };
  // Every one of these Assigns copies a look and must cause a paint.
  for (const Case& c : cases) EXPECT_TRUE(Repaints(c.assign)) << c.what;
  EXPECT_TRUE(grid.Bands()->Active());
  EXPECT_EQ(grid.ControlLook()->CheckSize(), 22);
  EXPECT_TRUE(grid.SortSettings()->Show());
  // A source of another kind neither copies anything nor paints.
  EXPECT_FALSE(Repaints([&] { grid.Bands()->Assign(other.Grouping()); })) << "another kind of source";
}

TEST_F(SettingsTest, DropTargetFollowsOleDropTargetOutsideDesign) {
  grid.DragDropSettings()->SetOleDropTarget(true);
  EXPECT_TRUE(grid.OleDropTargetRegistered());
  // Registering the drop target also sets acceptDrops on the underlying Qt widget, and
  // unregistering clears it.
  EXPECT_TRUE(grid.Widget()->acceptDrops());
  grid.DragDropSettings()->SetOleDropTarget(false);
  EXPECT_FALSE(grid.OleDropTargetRegistered());
  EXPECT_FALSE(grid.Widget()->acceptDrops());

  grid.DragDropSettings()->SetOleDropRTF(true);
  // RTFAware, asked without a grid, follows the last SetOleDropRTF.
  EXPECT_TRUE(RTFAware());
  grid.DragDropSettings()->SetOleDropRTF(false);
  EXPECT_FALSE(RTFAware());

  // A local subclass is needed to reach the protected SetComponentState.
  class DesignGrid : public TVudUvizidIzed {
   public:
    using TVudUvizidIzed::TVudUvizidIzed;
    void Design() { SetComponentState(csDesigning, true); }
  } designed(&form);
  // The design state must be set before SetOleDropTarget. The setting is then stored but no drop
  // target is registered.
  designed.Design();
  designed.DragDropSettings()->SetOleDropTarget(true);
  EXPECT_TRUE(designed.DragDropSettings()->OleDropTarget());
  EXPECT_FALSE(designed.OleDropTargetRegistered());
}

}  // namespace
