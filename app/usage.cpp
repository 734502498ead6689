#include "app/usage.h"

namespace pagelark {

// The first match wins, and option values are scanned too: "-OUTPUT --version" prints the version.
InformationRequest RequestedInformation(const std::vector<std::string>& arguments) {
  for (const std::string& argument : arguments) {
    // Compared exactly, unlike the conversion options, which ignore case: "-H" is not a request
    // for help.
    if (argument == "--help" || argument == "-h") return InformationRequest::kHelp;
    if (argument == "--version") return InformationRequest::kVersion;
  }
  return InformationRequest::kNone;
}

std::string UsageText(const std::string& settings_location, PathStyle style) {
  const std::string ended_by = style == PathStyle::Posix
                                   ? "Ghostscript のエラーやシグナルによる終了"
                                   : "Ghostscript のエラーによる終了";
  return "使い方: pagelark [オプション] ファイル...\n"
         "        pagelark\n"
         "        pagelark --help | --version\n"
         "\n"
         "PDF と PostScript のファイルを Ghostscript で画像に変換します。\n"
         "画像は 1 ページ 1 ファイルで、名前は 元の名前_001.拡張子、元の名前_002.拡張子、… です。\n"
         "ファイルを指定しないと、設定ダイアログを開きます。\n"
         "\n"
         "オプション:\n"
         "  -DPI n            解像度 (dpi)\n"
         "  -FORMAT 形式      BMP、JPEG、PNG、TIFF またはその一部 (それを含む最初の形式。\n"
         "                    どれにも含まれなければ JPEG)\n"
         "  -OUTPUT フォルダ  すべての画像をこのフォルダに出力する (ないときは作る)\n"
         "  -LOG ファイル     コマンドラインと報告をこのファイルに追記する\n"
         "  -QUIET            進行状況も報告も表示しない\n"
         "  -NOWARN           成功した変換の報告を省く\n"
         "  -JOBS n           同時に n 個まで変換する (既定は使えるプロセッサの数、ただし\n"
         "                    空きメモリが 1 つにつき 128 MiB に満たなければ減らす。1 で 1 "
         "つずつ)\n"
         "  -TIMEOUT 秒       1 つの入力の Ghostscript がこの秒数を過ぎたら中断して失敗とする\n"
         "                    (0 は制限なし。指定すると入力をページ範囲に分けない)\n"
         "  -h, --help        この説明を表示して終了する\n"
         "  --version         名前とバージョンを表示して終了する\n"
         "\n"
         "オプションは \"-\" とキーワードの一部で、大文字と小文字は区別しません。\n"
         "DPI、FORMAT、OUTPUT、QUIET、NOWARN、LOG、JOBS、TIMEOUT のうち、その一部を含む最初の\n"
         "キーワードが選ばれます (-o は FORMAT、-ou は OUTPUT、-d は DPI)。\n"
         "値は次の引数です。指定しなかった値には保存された設定が使われます。\n"
         "\n"
         "終了コード:\n"
         "  0  すべて変換した (ないファイルは飛ばした)、または設定ダイアログを表示した\n"
         "  1  使える Ghostscript がない (またはそのフォントマップを読めない、作業フォルダに\n"
         "     書き込めない、専用の作業フォルダを用意できない)\n"
         "  2  コマンドラインの誤り (何も変換していない)\n"
         "  3  変換に失敗した (" +
         ended_by +
         "、画像が出力されない・\n"
         "     途中で切れた・出力先に置けない、ページの破損や描けなかった画像、制限時間の超過、\n"
         "     Ghostscript を起動できない、入力ファイルを開けない・通常のファイルでない、\n"
         "     名前が長すぎる、先の入力と同じ名前の画像になる、変換を中止した)\n"
         "\n"
         "設定の保存先: " +
         settings_location + "\n";
}

// The leading std::string makes + join text; two plain literals cannot be added.
std::string VersionText() { return std::string("Pagelark ") + PAGELARK_VERSION + "\n"; }

}  // namespace pagelark
