/*
 * These tests check that ParseMnemonicFile turns name=MNEMONIC text into a MnemonicMap, and that
 * ReadMnemonicFile does the same for a file on disk. Table-driven cases cover accepted layouts:
 * byte order mark, CR LF, blank and '#' comment lines, and whitespace around either side. Rejected
 * lines must raise an Error whose message quotes the file name and the 1-based line number. A
 * temporary directory holds the file that is read back, and a missing file must give an Error
 * naming its path and the system's reason.
 */
#include <gtest/gtest.h>

#include <string>

#include "Error.h"
#include "LasNames.h"
#include "LogBuilder.h"
#include "MnemonicFile.h"

namespace bw {
namespace {

TEST(MnemonicFile, LinesGiveTheseMnemonics) {
    struct Case {
        const char* what;
        std::string text;
        MnemonicMap want;
    };
    // The byte order mark case shows that spaces and tabs on both sides of '=' are trimmed, and
    // that a trailing '# ...' is dropped even after a mapping.
    const Case cases[] = {
        {"empty", "", {}},
        {"one line without an end", "中子=NPHI", {{"中子", "NPHI"}}},
        {"blanks, comments, CR LF and a byte order mark",
         "\xEF\xBB\xBF# mine\r\n\r\n  中子 = NPHI  # neutron\r\n\t井径\t=\tHCAL\r\n   # end\n",
         {{"中子", "NPHI"}, {"井径", "HCAL"}}},
        {"a name as --info shows it", "\\xFF\\x01=BAD\n", {{"\\xFF\\x01", "BAD"}}},
        {"ASCII names too", "GR=GRC\nSP  =SP_1\n", {{"GR", "GRC"}, {"SP", "SP_1"}}},
        {"the longest mnemonic", "曲线=ABCDEFGH\n", {{"曲线", "ABCDEFGH"}}},
    };
    for (const Case& c : cases) {
        // "m.txt" is only the name quoted in error messages; nothing is read from disk here.
        EXPECT_EQ(ParseMnemonicFile(c.text, "m.txt"), c.want) << c.what;
    }
}

TEST(MnemonicFile, MistakesNameTheLine) {
    struct Case {
        std::string text;
        const char* error;
    };
    const Case cases[] = {
        {"GR=GR\nCALI\n", "'m.txt' line 2: 'CALI' has no '='; need name=MNEMONIC"},
        {" = X\n", "'m.txt' line 1: no curve name before '='; need name=MNEMONIC"},
        {"中子=\n",
         "'m.txt' line 1: '' for '中子' is not a LAS mnemonic; need 1 to 8 printable ASCII "
         "characters without spaces, '.', ':', ',', '#' or '~'"},
        {"# x\n中子=N PHI\n",
         "'m.txt' line 2: 'N PHI' for '中子' is not a LAS mnemonic; need 1 to 8 printable ASCII "
         "characters without spaces, '.', ':', ',', '#' or '~'"},
        {"a=N.P\n",
         "'m.txt' line 1: 'N.P' for 'a' is not a LAS mnemonic; need 1 to 8 printable ASCII "
         "characters without spaces, '.', ':', ',', '#' or '~'"},
        {"a=ABCDEFGHI\n",
         "'m.txt' line 1: 'ABCDEFGHI' for 'a' is not a LAS mnemonic; need 1 to 8 printable "
         "ASCII characters without spaces, '.', ':', ',', '#' or '~'"},
        {"a=\xE4\xB8\xAD\n",
         "'m.txt' line 1: '\xE4\xB8\xAD' for 'a' is not a LAS mnemonic; need 1 to 8 printable "
         "ASCII characters without spaces, '.', ':', ',', '#' or '~'"},
        {"a=B\n\na=B\n", "'m.txt' line 3: 'a' has a mnemonic already, on line 1"},
    };
    for (const Case& c : cases) {
        try {
            ParseMnemonicFile(c.text, "m.txt");
            // Reached only when parsing accepted the text, so a missing error is reported, not
            // skipped.
            ADD_FAILURE() << "no error; expected " << c.error;
        } catch (const Error& e) {
            EXPECT_STREQ(e.what(), c.error);
        }
    }
}

TEST(MnemonicFile, ReadsAFileAndSaysWhenItCannot) {
    test::TempDir dir;
    const std::string text = "中子=NPHI\n";
    test::WriteFile(dir.file("m.txt"), std::vector<std::uint8_t>(text.begin(), text.end()));
    // The extra parentheses keep the comma inside the braced map from splitting the macro's
    // arguments.
    EXPECT_EQ(ReadMnemonicFile(dir.file("m.txt")), (MnemonicMap{{"中子", "NPHI"}}));
    try {
        ReadMnemonicFile(dir.file("none.txt"));
        ADD_FAILURE() << "read a missing file";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "'" + dir.file("none.txt") + "': cannot open the file: No such file or directory");
    }
}

}  // namespace
}  // namespace bw
