"""The reader of the program's texts, ids and captions: the C literals as the compiler
joins them, and a name that is not there refused rather than read as empty."""

import pathlib
import sys
import tempfile
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import program_texts  # noqa: E402

TEXTS_H = r'''
namespace text {
inline constexpr const char* Plain = "アイドル";
inline constexpr const char* Joined =
    "一行目\r\n"
    "二行目";
inline constexpr const char* Quoted = "say \"hi\"\\now";
inline constexpr ReasonText ImageFaults[] = {
    {"checksum does not match", "チェックサムが" "合いません"},
    {"empty image", "ファイルが空です"},
};
}
'''
IDS_H = "#define IDC_QUIT 1004\n#define IDD_MAIN 106\n"
RC = '''IDD_MAIN DIALOGEX 100, 100, 211, 79
STYLE WS_CAPTION
CAPTION "メイン"
BEGIN
  CONTROL "キャンセル(&C)", IDC_QUIT, "Button", BS_PUSHBUTTON, 1, 2, 3, 4
END
'''


class ProgramTexts(unittest.TestCase):
    def setUp(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        self.root = pathlib.Path(folder.name)
        for name, content in (("texts.h", TEXTS_H), ("ids.h", IDS_H), ("kt90rx.rc", RC)):
            (self.root / name).write_text(content, encoding="utf-8")
        self.text, self.id, self.caption, self.label, self.fault = program_texts.load(self.root)

    def test_literals_are_joined_and_unescaped(self):
        cases = [("Plain", "アイドル"), ("Joined", "一行目\r\n二行目"), ("Quoted", 'say "hi"\\now')]
        for name, expected in cases:
            with self.subTest(name=name):
                self.assertEqual(self.text[name], expected)

    def test_ids_captions_labels_and_the_reason_table(self):
        self.assertEqual(self.id.IDC_QUIT, 1004)
        self.assertEqual(self.caption.IDD_MAIN, "メイン")
        self.assertEqual(self.label.IDC_QUIT, "キャンセル(&C)")
        self.assertEqual(self.fault["checksum does not match"], "チェックサムが合いません")
        self.assertEqual(self.fault["empty image"], "ファイルが空です")

    def test_a_missing_name_is_refused(self):
        for table, name in ((self.text, "Absent"), (self.id, "IDC_ABSENT"), (self.caption, "IDD_UPLOAD"),
                            (self.label, "IDC_VERSION_UP")):
            with self.subTest(name=name):
                with self.assertRaisesRegex(program_texts.MissingName, name):
                    table[name]

    def test_an_unknown_escape_is_refused(self):
        with self.assertRaises(ValueError):
            program_texts.unescape(r'"\q"')

    def test_every_text_of_the_program_is_read(self):
        source = (program_texts.RESOURCES / "texts.h").read_text(encoding="utf-8")
        text = program_texts.load()[0]
        names = [line.split("*")[1].split("=")[0].strip() for line in source.splitlines()
                 if line.startswith("inline constexpr const char*")]
        self.assertGreater(len(names), 40)
        for name in names:
            with self.subTest(name=name):
                self.assertTrue(text[name], f"{name} read as empty")


if __name__ == "__main__":
    unittest.main()
