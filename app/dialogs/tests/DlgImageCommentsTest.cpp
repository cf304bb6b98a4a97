// The image tags dialog: a row per tag value in the order of the ids, the id texts, a read-only
// table selected by whole rows, and its column widths.
#include "app/dialogs/DlgImageComments.h"
#include "app/widgets/ControlId.h"

#include "engine/bitmapio/Tag.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace ImageCommentsControl;

// Opens the tags dialog on file informations built in memory and reads its controls back through
// their ids. The expected rows come from the engine's own key texts and display names, so
// comparing them checks the order and the pairing of the columns, and a few literal texts then pin
// the format of the ids. The later tests show the dialog first, because key input and the laid-out
// widths need an exposed window.
constexpr uint32_t kMake = 271;
constexpr uint32_t kDateTimeOriginal = Vantor::MakeTagId(Vantor::kTagGroupExif, 36867);
constexpr uint32_t kKeywords = Vantor::MakeIptcTagId(2, 25);

QTreeWidget* Table(QWidget& dialog)
{
    return FindControlAs<QTreeWidget>(&dialog, kTags);
}

std::vector<QStringList> Rows(QWidget& dialog)
{
    std::vector<QStringList> rows;
    QTreeWidget* table = Table(dialog);
    for (int i = 0; i < table->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = table->topLevelItem(i);
        rows.push_back({item->text(0), item->text(1), item->text(2)});
    }
    return rows;
}

QStringList Row(uint32_t id, const char* value)
{
    // Made only to ask for the display name that belongs to the id; the third column takes the raw
    // value, not a text formatted by the tag.
    const Vantor::CSmartPtr<Vantor::CTag> tag = Vantor::CTag::Create(Vantor::kTagTypeString, id, value, 0);
    return {QString::fromStdString(Vantor::CTagKey(id).GetText()), QString::fromStdString(tag->GetDisplayName()),
            QString::fromLatin1(value)};
}

TEST(DlgImageCommentsTest, EveryTagValueIsARowInTheOrderOfTheIds)
{
    Vantor::CBitmapFileInformation none;
    none.SetFileName("/photos/plain.png");
    Vantor::CBitmapFileInformation tagged;
    tagged.SetFileName("/photos/harbour.jpg");
    // The tags are set out of id order, and the keyword id is set twice. Both keywords must
    // survive as rows of their own, in the order they were set: harbour, then evening.
    tagged.metadata.SetStringTag(kKeywords, "harbour");
    tagged.metadata.SetStringTag(kDateTimeOriginal, "2025:06:14 18:02:11");
    tagged.metadata.SetStringTag(kMake, "Maker");
    tagged.metadata.SetStringTag(kKeywords, "evening");

    const struct {
        const Vantor::CBitmapFileInformation& information;
        std::vector<QStringList> rows;
    } cases[] = {
        {none, {}},
        {tagged,
         {Row(kMake, "Maker"), Row(kKeywords, "harbour"), Row(kKeywords, "evening"),
          Row(kDateTimeOriginal, "2025:06:14 18:02:11")}},
    };
    for (const auto& c : cases) {
        CDlgImageComments dialog(c.information);
        EXPECT_EQ(FindControlAs<QLabel>(&dialog, kFileName)->text(),
                  QString::fromStdString(c.information.GetFileName()));
        EXPECT_EQ(Table(dialog)->columnCount(), 3);
        EXPECT_EQ(Table(dialog)->headerItem()->text(0), "ID");
        EXPECT_EQ(Table(dialog)->headerItem()->text(1), "Name");
        EXPECT_EQ(Table(dialog)->headerItem()->text(2), "Value");
        EXPECT_EQ(Rows(dialog), c.rows) << c.information.GetFileName();
    }
    EXPECT_EQ(Row(kDateTimeOriginal, "")[0], "EXIF:36867");
    EXPECT_EQ(Row(kKeywords, "")[0], "IPTC:2:25");
    // Guards the comparison above: if the display name were empty, matching rows would prove
    // nothing about the name column.
    EXPECT_FALSE(Row(kMake, "")[1].isEmpty());
}

TEST(DlgImageCommentsTest, TheTableIsReadOnlyAndSelectsWholeRows)
{
    Vantor::CBitmapFileInformation tagged;
    tagged.metadata.SetStringTag(kMake, "Maker");
    CDlgImageComments dialog(tagged);
    QTreeWidget* table = Table(dialog);
    EXPECT_EQ(table->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(table->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_TRUE(table->allColumnsShowFocus());
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // Column 2 is the value. F2 is Qt's usual edit key and acts on the current item, so a cell has
    // to be current before the key is sent.
    table->setCurrentItem(table->topLevelItem(0), 2);
    QTest::keyClick(table, Qt::Key_F2);
    // The search goes down through all descendants, so it would also find an editor placed inside
    // the table's viewport.
    EXPECT_EQ(table->findChild<QLineEdit*>(), nullptr) << "no editor opened";
    EXPECT_FALSE(table->topLevelItem(0)->flags() & Qt::ItemIsEditable);
}

TEST(DlgImageCommentsTest, ColumnsTakeFifteenAndTwentyFivePercentOfTheWidthLessFive)
{
    // Worked for 110: less 5 leaves 105, of which 15 percent is 15.75, cut to 15, and 25 percent
    // is 26.25, cut to 26; the last column takes the remaining 64. A width of 5 leaves nothing to
    // share.
    const struct {
        int width;
        std::array<int, 3> columns;
    } cases[] = {{405, {60, 100, 240}}, {105, {15, 25, 60}}, {5, {0, 0, 0}}, {110, {15, 26, 64}}};
    for (const auto& c : cases) EXPECT_EQ(TagColumnWidths(c.width), c.columns) << c.width;

    CDlgImageComments dialog{Vantor::CBitmapFileInformation()};
    dialog.resize(800, 500);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // Taken from the table's real width after layout, not from the 800 of the dialog.
    const std::array<int, 3> expected = TagColumnWidths(Table(dialog)->width());
    EXPECT_EQ(Table(dialog)->header()->sectionSize(0), expected[0]);
    EXPECT_EQ(Table(dialog)->header()->sectionSize(1), expected[1]);
}

} // namespace
