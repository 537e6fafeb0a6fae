/*
 * Checks SelectCurves, which turns a CurveChoice of optional names and optional indexes into one
 * flag per curve slot of a log, and CurveNameMatches, which compares one slot with one typed name.
 * A name may match a slot's raw bytes, its decoded text, its display form with \xNN escapes or its
 * LAS mnemonic, also through a user MnemonicMap. Another letter case is tried only when nothing
 * matches exactly. Unknown names and out-of-range indexes throw Error with the log's name and the
 * curves it has.
 */
#include <gtest/gtest.h>

#include "CurveSelection.h"
#include "Error.h"

namespace bw::cli {
namespace {

// GB2312 bytes of two names: "深度" and "井径".
const std::string kDepthGb = "\xC9\xEE\xB6\xC8";
const std::string kCaliperGb = "\xBE\xAE\xBE\xB6";
// A slot holding bytes that do not decode: shown as \xNN escapes.
const std::string kBroken = "\xFF\x01";

// Slots 0 and 3 share a name, slot 4 is empty and slot 5 does not decode, so one list covers
// repeats, empty names and escapes.
const std::vector<std::string> kNames = {"GR", kDepthGb, "RT", "GR", "", kBroken, kCaliperGb};

// Builds the expected flags, true only at the listed slot indexes.
std::vector<bool> Marks(std::initializer_list<int> on) {
    std::vector<bool> marks(kNames.size(), false);
    for (int i : on) marks[static_cast<std::size_t>(i)] = true;
    return marks;
}

TEST(CurveSelection, ChoicesMarkTheseCurves) {
    using Names = std::vector<std::string>;
    using Indexes = std::vector<int>;
    struct Case {
        const char* what;
        // An absent part of the choice means no choice, while an empty list selects nothing; names
        // and indexes together select the union of both.
        CurveChoice choice;
        std::vector<bool> marks;
    };
    const Case cases[] = {
        {"no choice selects all", {}, std::vector<bool>(kNames.size(), true)},
        {"one name", {Names{"RT"}, {}}, Marks({2})},
        {"a repeated name selects every curve with it", {Names{"GR"}, {}}, Marks({0, 3})},
        {"UTF-8 typed name finds the GB2312 name", {Names{"深度"}, {}}, Marks({1})},
        {"the raw GB2312 bytes match too", {Names{kCaliperGb}, {}}, Marks({6})},
        {"a name as --info shows it", {Names{"\\xFF\\x01"}, {}}, Marks({5})},
        {"an empty name selects the empty slot", {Names{""}, {}}, Marks({4})},
        {"typed order does not matter", {Names{"井径", "RT"}, {}}, Marks({2, 6})},
        {"an empty list selects none", {Names{}, {}}, Marks({})},
        {"indexes", {{}, Indexes{0, 6}}, Marks({0, 6})},
        {"an empty index list selects none", {{}, Indexes{}}, Marks({})},
        {"names and indexes add up", {Names{"RT"}, Indexes{1, 2}}, Marks({1, 2})},
        {"a LAS mnemonic", {Names{"CAL", "DEPT_2"}, {}}, Marks({1, 6})},
        {"a repeat's mnemonic selects that curve alone", {Names{"GR_2"}, {}}, Marks({3})},
        {"an index mnemonic", {Names{"C04"}, {}}, Marks({4})},
        {"Latin letters in another case", {Names{"rt", "cal"}, {}}, Marks({2, 6})},
    };
    for (const auto& c : cases) {
        // The log name goes only into error messages, and these choices raise none.
        EXPECT_EQ(SelectCurves(kNames, c.choice, "w.LOG"), c.marks) << c.what;
    }
}

// Another case is tried only when nothing matches exactly, and mnemonics count as exact.
TEST(CurveSelection, ExactMatchesComeBeforeOtherCases) {
    const std::vector<std::string> names = {"gr", "GR", "Sp", "\xD6\xD0\xD7\xD3"};
    EXPECT_EQ(SelectCurves(names, {std::vector<std::string>{"gr"}, {}}, "w.LOG"),
              (std::vector<bool>{true, false, false, false}));
    // 'gR' matches no slot exactly, so the pass that ignores case selects both spellings of GR.
    EXPECT_EQ(SelectCurves(names, {std::vector<std::string>{"gR"}, {}}, "w.LOG"),
              (std::vector<bool>{true, true, false, false}));
    // 'SP' falls back to 'Sp' by case, and 'cnl' selects only the fourth curve.
    EXPECT_EQ(SelectCurves(names, {std::vector<std::string>{"SP", "cnl"}, {}}, "w.LOG"),
              (std::vector<bool>{false, false, true, true}));
    const MnemonicMap user = {{"中子", "NPHI"}};
    // With the user map's NPHI mnemonic, 'nphi' selects only the fourth slot, again through the
    // pass that ignores case.
    EXPECT_EQ(SelectCurves(names, {std::vector<std::string>{"nphi"}, {}}, "w.LOG", &user),
              (std::vector<bool>{false, false, false, true}));
}

TEST(CurveSelection, NamesMatchOnlyWhole) {
    EXPECT_FALSE(CurveNameMatches("GR  ", "GR"));  // a slot's trailing blanks are part of it
    EXPECT_FALSE(CurveNameMatches("GR", "gr"));
    // A prefix of a decoded name is not a match.
    EXPECT_FALSE(CurveNameMatches(kDepthGb, "深"));
    EXPECT_TRUE(CurveNameMatches("GR  ", "GR  "));
}

TEST(CurveSelection, UnknownNamesAndIndexesFailTheLog) {
    struct Case {
        std::vector<std::string> names;
        CurveChoice choice;
        const char* error;
    };
    const Case cases[] = {
        {{"GR", kDepthGb},
         {std::vector<std::string>{"GR", "SP"}, {}},
         "'w.LOG': --curves: no curve is named 'SP'; the log has 'GR', '深度'"},
        {{},
         {std::vector<std::string>{"GR"}, {}},
         "'w.LOG': --curves: no curve is named 'GR'; the log has no curves"},
        {{"GR", "RT"},
         {{}, std::vector<int>{1, 2}},
         "'w.LOG': --curve-indexes: index 2 is past the last curve; the log has 2 curves, indexes "
         "0 to 1"},
        {{},
         {{}, std::vector<int>{0}},
         "'w.LOG': --curve-indexes: index 0 is past the last curve; the log has no curves"},
    };
    for (const auto& c : cases) {
        // Each case must throw Error: a return without one is reported as a failure, and the
        // message must match exactly, with names shown decoded.
        try {
            SelectCurves(c.names, c.choice, "w.LOG");
            ADD_FAILURE() << "no error; expected " << c.error;
        } catch (const Error& e) {
            EXPECT_STREQ(e.what(), c.error);
        }
    }
}

}  // namespace
}  // namespace bw::cli
