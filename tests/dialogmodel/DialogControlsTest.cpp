// The control table any view builds the window from.
#include <gtest/gtest.h>

#include <set>

#include "app/model/ControlIds.h"
#include "app/model/DialogControls.h"
#include "app/model/VerdictColour.h"

namespace {

// Edges count as inside, so a control that ends exactly on the border passes, and a rectangle lies
// inside itself.
bool Inside(const CControlInfo& outer, const CControlInfo& inner)
{
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width
        && inner.y + inner.height <= outer.y + outer.height;
}

// The comparisons are strict, so rectangles that merely share an edge do not overlap. The Dump
// button ends at 7 + 61 = 68 and Verify starts at 72: 72 < 68 is false, so the two are apart.
bool Overlap(const CControlInfo& a, const CControlInfo& b)
{
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

} // namespace

TEST(DialogControls, EveryIdIsOneControlAndTheTabOrderNamesOnlyThem)
{
    std::set<int> ids;
    for (const CControlInfo& c : DialogControls()) {
        // Id 0 stands for a control without an id of its own and may occur more than once, so it
        // is left out of the uniqueness check.
        if (c.id != 0) {
            EXPECT_TRUE(ids.insert(c.id).second) << c.id;
            EXPECT_FALSE(c.name.empty()) << c.id;
            // Compares addresses, not contents: FindControl must return a pointer into the very
            // table DialogControls() hands out, which therefore has to be one lasting object.
            EXPECT_EQ(FindControl(c.id), &c);
        }
    }
    // The 25 bound controls and the 8 buttons without a member.
    EXPECT_EQ(ids.size(), 33u);
    std::set<int> tabbed;
    for (int id : TabOrder()) {
        // An ASSERT, because the style check below dereferences the same look-up.
        ASSERT_NE(FindControl(id), nullptr) << id;
        EXPECT_TRUE(tabbed.insert(id).second) << id;
        EXPECT_FALSE(FindControl(id)->style & STYLE_NO_TAB) << id;
    }
    // Neither 0 nor an id outside the table finds a control, so callers get null and not some
    // unnamed entry.
    EXPECT_EQ(FindControl(0), nullptr);
    EXPECT_EQ(FindControl(1001), nullptr);
}

// Pins the layout in dialog units. The three buttons of the row are 61 wide and 4 apart (7 to 68,
// 72 to 133, 137 to 198); the result box and the file path both end at 313.
TEST(DialogControls, HoldTheWindowsOwnArrangement)
{
    struct CCase {
        int id;
        int x, y, width, height;
    };
    const CCase cases[] = {
        {IDC_SELECT_TABLE_FILE, 19, 23, 110, 29},
        {IDC_STATIC_TABLE_FILE, 86, 87, 227, 20},
        {IDC_DUMP, 7, 131, 61, 30},
        {IDC_VERIFY, 72, 131, 61, 30},
        {IDC_WRITE_TABLE, 137, 131, 61, 30},
        {IDC_STATIC_RESULT, 230, 131, 83, 41},
        {IDC_PROGRESS, 7, 165, 62, 6},
        {IDC_BACK_DEFAULT_512, 13, 201, 96, 20},
        {IDC_CHANGE_NAME, 13, 246, 62, 20},
        {IDC_WRITE_MEMORY, 13, 342, 62, 20},
    };
    for (const CCase& c : cases) {
        const CControlInfo* info = FindControl(c.id);
        ASSERT_NE(info, nullptr);
        // Compared as vectors, so a failure prints all four numbers at once.
        EXPECT_EQ((std::vector<int>{info->x, info->y, info->width, info->height}),
                  (std::vector<int>{c.x, c.y, c.width, c.height}))
            << info->name;
    }
    // The two untitled boxes: maintenance 192 to 231, fields 237 to 368.
    std::vector<std::pair<int, int>> boxes;
    // Collects top and bottom of each group box without a caption, in table order. A third such
    // box, or the two in the other order, fails the comparison too.
    for (const CControlInfo& info : DialogControls()) {
        if (info.kind == ControlKind::GroupBox && info.caption.empty())
            boxes.emplace_back(info.y, info.y + info.height);
    }
    EXPECT_EQ(boxes, (std::vector<std::pair<int, int>>{{192, 231}, {237, 368}}));
}

// Entries are matched by index, so both tables must list the same controls in the same order
// whatever the bands are.
TEST(DialogControls, OtherBandsMoveOnlyPositions)
{
    const CDialogBands tight = {14, 73, 60, 114, 204, 163, 201, 207, 215, 31};
    const std::vector<CControlInfo> moved = DialogControlsIn(tight);
    ASSERT_EQ(moved.size(), DialogControls().size());
    for (std::size_t i = 0; i < moved.size(); ++i) {
        const CControlInfo& own = DialogControls()[i];
        EXPECT_EQ(moved[i].id, own.id);
        EXPECT_EQ(moved[i].kind, own.kind);
        EXPECT_EQ(moved[i].caption, own.caption);
        EXPECT_EQ(moved[i].style, own.style);
        // Compares two truths, not two positions: a control that ends 7 units before the window's
        // right edge in one table must do so in the other, and one that does not must not.
        EXPECT_EQ(moved[i].x + moved[i].width == DIALOG_WIDTH_DLU - 7, own.x + own.width == DIALOG_WIDTH_DLU - 7)
            << own.name << " keeps to the right margin";
    }
    // Shows that the bands passed in are really used: 14 is the first number of tight.
    EXPECT_EQ(moved[4].y, 14);
}

// Takes the bands as its parameter, so one set of geometry rules is checked for every arrangement
// listed below.
class DialogControlsInBands : public ::testing::TestWithParam<CDialogBands> {};

TEST_P(DialogControlsInBands, StayInsideTheWindowAndApartInDialogUnits)
{
    // The window itself is written as a control at 0, 0 with the dialog's full size, so that
    // Inside can serve for the outer limit as well.
    const CControlInfo window{0, ControlKind::GroupBox, {}, 0, 0, DIALOG_WIDTH_DLU, DIALOG_HEIGHT_DLU, 0, 0, {}, {}, -1};
    const std::vector<CControlInfo> controls = DialogControlsIn(GetParam());
    for (std::size_t i = 0; i < controls.size(); ++i) {
        const CControlInfo& a = controls[i];
        EXPECT_TRUE(Inside(window, a)) << a.caption << a.name;
        // Starting at i + 1 meets each pair once and never compares a control with itself.
        for (std::size_t j = i + 1; j < controls.size(); ++j) {
            const CControlInfo& b = controls[j];
            const bool group = a.kind == ControlKind::GroupBox || b.kind == ControlKind::GroupBox;
            if (group) // a group box holds a control whole or not at all
                EXPECT_TRUE(!Overlap(a, b) || Inside(a, b) || Inside(b, a)) << a.caption << a.name << " / " << b.caption << b.name;
            else
                EXPECT_FALSE(Overlap(a, b)) << a.caption << a.name << " / " << b.caption << b.name;
        }
    }
}

// The window's own bands, and the tighter top of the Qt view's.
INSTANTIATE_TEST_SUITE_P(Bands, DialogControlsInBands,
                         ::testing::Values(DIALOG_BANDS, CDialogBands{14, 73, 60, 114, 204, 163, 201, 207, 215, 31}));

// Address fields take four hex digits, enough for 0xFFFF, and length fields two, enough for 0xFF.
// The fields that show read data are read-only and left out of the tab order.
TEST(DialogControls, FieldsCarryTheirLimitsAndStyles)
{
    struct CCase {
        int id;
        const char* initial;
        int limit;
        unsigned style;
    };
    const CCase cases[] = {
        {IDC_EDIT_NAME, "ZORV HS", 16, STYLE_NONE},
        {IDC_EDIT_READ_E2PROM_ADDR, "0000", 4, STYLE_UPPER_CASE},
        {IDC_EDIT_READ_E2PROM_LEN, "01", 2, STYLE_UPPER_CASE},
        {IDC_EDIT_READ_E2PROM_DATA, "", 0, STYLE_UPPER_CASE | STYLE_READ_ONLY | STYLE_NO_TAB},
        {IDC_EDIT_WRITE_E2PROM_ADDR, "0000", 4, STYLE_UPPER_CASE},
        {IDC_EDIT_WRITE_E2PROM_LEN, "01", 2, STYLE_UPPER_CASE},
        {IDC_EDIT_WRITE_E2PROM_DATA, "", 0, STYLE_UPPER_CASE},
        {IDC_EDIT_READ_MEM_ADDR, "5E00", 4, STYLE_UPPER_CASE},
        {IDC_EDIT_READ_MEM_LEN, "01", 2, STYLE_UPPER_CASE},
        {IDC_EDIT_READ_MEM_DATA, "", 0, STYLE_UPPER_CASE | STYLE_READ_ONLY | STYLE_NO_TAB},
        {IDC_EDIT_WRITE_MEM_ADDR, "5E00", 4, STYLE_UPPER_CASE},
        {IDC_EDIT_WRITE_MEM_LEN, "01", 2, STYLE_UPPER_CASE},
        {IDC_EDIT_WRITE_MEM_DATA, "", 0, STYLE_UPPER_CASE},
    };
    // Adds one for each text field in the table, so a field added there without a row in cases
    // fails the count, not just a changed one.
    int fields = 0;
    for (const CControlInfo& c : DialogControls())
        fields += c.kind == ControlKind::TextField;
    EXPECT_EQ(fields, static_cast<int>(std::size(cases))) << "every text field is a case";
    for (const CCase& c : cases) {
        const CControlInfo* info = FindControl(c.id);
        ASSERT_NE(info, nullptr) << c.id;
        EXPECT_EQ(info->kind, ControlKind::TextField) << c.id;
        EXPECT_EQ(info->caption, c.initial) << c.id;
        EXPECT_EQ(info->limit, c.limit) << c.id;
        EXPECT_EQ(info->style, c.style) << c.id;
    }
    // The write button starts disabled in the table itself; the model enables it once a table is
    // loaded.
    EXPECT_TRUE(FindControl(IDC_WRITE_TABLE)->style & STYLE_DISABLED);
    // selection is an index into entries. Checking the text it leads to catches a list that was
    // reordered without moving the index.
    EXPECT_EQ(FindControl(IDC_COMBO_BAUD)->entries[static_cast<std::size_t>(FindControl(IDC_COMBO_BAUD)->selection)], "115200");
    EXPECT_EQ(FindControl(IDC_COMBO_E2PROM_SIZE)->entries[static_cast<std::size_t>(FindControl(IDC_COMBO_E2PROM_SIZE)->selection)], "4K");
}

TEST(DialogControls, HexFilterCoversTheFieldsTheClearButtonAndTheSizeList)
{
    for (const CControlInfo& c : DialogControls()) {
        if (c.id == 0)
            continue;
        const bool hexField = c.kind == ControlKind::TextField && c.id != IDC_EDIT_NAME;
        // An equality, so it works both ways: a field missing from the filter fails, and so does a
        // control that is filtered without being named here. The name field is excepted because it
        // takes ordinary text.
        EXPECT_EQ(IsHexFilteredId(c.id), hexField || c.id == IDC_CLEAR_LOWER_3K || c.id == IDC_COMBO_E2PROM_SIZE) << c.id;
    }
    // Backspace has to pass along with the digits, or a filtered field could not be corrected by
    // typing.
    for (char32_t c : {U'0', U'9', U'a', U'f', U'A', U'F', U'\b'})
        EXPECT_TRUE(IsHexCharacter(c)) << static_cast<int>(c);
    // Includes the control characters typed by Ctrl+C and Ctrl+V, and a full-width zero, which
    // Unicode counts as a digit but which is not one of the ASCII characters accepted.
    for (char32_t c : {U'g', U'G', U'x', U' ', U'-', U'\x03', U'\x16', U'\u00E9', U'\uFF10'})
        EXPECT_FALSE(IsHexCharacter(c)) << static_cast<int>(c);
}

TEST(VerdictColour, PureOnALightFaceLightenedJustEnoughOnADarkOne)
{
    const CRgb blue{0, 0, 255}, red{255, 0, 0};
    struct CCase {
        const char* name;
        CRgb face;
        bool dark;
    };
    // dark states which branch a face must take. Mid grey 0x80 still gets the pure colour, while
    // 0x35 is dark enough for white to be mixed in.
    const CCase cases[] = {
        {"the default light face", {0xEF, 0xEF, 0xEF}, false},
        {"white", {255, 255, 255}, false},
        {"mid grey", {0x80, 0x80, 0x80}, false},
        {"dark grey", {0x35, 0x35, 0x35}, true},
        {"near black", {0x1E, 0x1E, 0x1E}, true},
        {"black", {0, 0, 0}, true},
        {"dark blue-grey", {0x2D, 0x2D, 0x30}, true},
    };
    for (const CCase& c : cases) {
        for (const VerifyVerdict verdict : {VERDICT_PASS, VERDICT_FAIL}) {
            const CRgb pure = verdict == VERDICT_PASS ? blue : red;
            const CRgb colour = VerdictColour(verdict, c.face);
            if (!c.dark) {
                EXPECT_EQ(colour, pure) << c.name;
                continue;
            }
            EXPECT_GE(ContrastRatio(colour, c.face), VERDICT_MIN_CONTRAST) << c.name;
            // The same hue: only white mixed in, the pure channel kept full.
            if (verdict == VERDICT_PASS) {
                EXPECT_EQ(colour.blue, 255) << c.name;
                EXPECT_EQ(colour.red, colour.green) << c.name;
            } else {
                EXPECT_EQ(colour.red, 255) << c.name;
                EXPECT_EQ(colour.green, colour.blue) << c.name;
            }
            // No lighter than needed.
            const int less = (verdict == VERDICT_PASS ? colour.red : colour.green) - 1;
            // The same colour with one step less white. For a result of {100, 100, 255} this is
            // {99, 99, 255}, which must miss the minimum contrast; otherwise the result was
            // lightened too far.
            const CRgb lighter = verdict == VERDICT_PASS ? CRgb{less, less, 255} : CRgb{255, less, less};
            // A pure channel of 0 gives -1 here: no white was mixed in, so there is no lesser mix
            // to test.
            if (less >= 0) {
                EXPECT_LT(ContrastRatio(lighter, c.face), VERDICT_MIN_CONTRAST) << c.name;
            }
        }
    }
    // The measure itself: black on white is 21:1, a colour on itself 1:1, pure blue on dark grey below 2:1.
    EXPECT_NEAR(ContrastRatio({0, 0, 0}, {255, 255, 255}), 21.0, 1e-9);
    EXPECT_NEAR(ContrastRatio(red, red), 1.0, 1e-9);
    EXPECT_LT(ContrastRatio(blue, {0x35, 0x35, 0x35}), 2.0);
}
