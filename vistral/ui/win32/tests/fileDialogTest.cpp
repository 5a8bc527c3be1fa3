/*
 * Drives the open, folder and save dialogs against a scripted chooser process instead of a real
 * desktop one. answer() fixes the output and exit code the script will give, a dialog function
 * runs it, and the test compares the returned paths and, through arguments(), the argument list
 * the script received. The answer has to be prepared before the dialog opens, because the call
 * returns only when the chooser is finished. The last two tests hold the chooser at a gate and use
 * a thread timer to observe the program while the dialog is up, sharing the static fields of
 * WhileOpen.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testing/scriptedFileChooser.hpp"
#include "testing/tempDir.hpp"
#include "vistral/ui/fileDialog.hpp"
#include "winport/windows.hpp"

namespace {

namespace fs = std::filesystem;
using vistral::ui::FileDialogOptions;
using vistral::ui::openFileDialog;
using vistral::ui::openFolderDialog;
using vistral::ui::saveFileDialog;
using Paths = std::vector<fs::path>;

// The desktop's chooser is a script that answers as the test prepares it.
class FileDialogs : public ::testing::Test {
protected:
    void answer(const std::string& text, int code) { chooser.answer(text, code); }
    std::vector<std::string> arguments() const { return chooser.arguments(); }

    testsupport::ScriptedFileChooser chooser;
    // A reference into chooser, so chooser has to stay declared before it.
    const testsupport::TempDir& dir = chooser.dir();
};

// Title and folder carry quotes, semicolons and command substitutions. If they passed through a
// shell, the argument list would be split or altered, or a "pwned" file could appear; handed over
// directly, each stays one argument. The newline that ends the answer is not part of the returned
// path.
TEST_F(FileDialogs, FolderPickerHandsEveryValueOverAsOneArgument) {
    const fs::path start = dir / "start here; $(touch pwned) `id` \"quoted\"";
    fs::create_directory(start);
    FileDialogOptions options;
    options.title = "Choose — a folder' && touch pwned";
    options.initialFolder = start;
    answer("/chosen/a folder with spaces\n", 0);

    EXPECT_EQ(openFolderDialog(nullptr, options), (Paths{"/chosen/a folder with spaces"}));
    // The start folder arrives with a slash added at its end, which marks it as a folder to open
    // and not as a name to select.
    EXPECT_EQ(arguments(), (std::vector<std::string>{"--file-selection", "--directory",
                                                     "--title=Choose — a folder' && touch pwned",
                                                     "--filename=" + start.string() + "/"}));
    EXPECT_FALSE(fs::exists(dir / "pwned"));
    EXPECT_FALSE(fs::exists(start / "pwned"));
}

TEST_F(FileDialogs, OpenDialogGivesOneOrSeveralFiles) {
    FileDialogOptions options;
    // A filter becomes its name, " | " and its patterns joined by spaces. One without patterns
    // still gets its argument, which then ends in the space after the bar.
    options.filters = {{"Images", {"*.png", "*.jpg"}}, {"Nothing", {}}};
    answer("/pictures/a.png\n", 0);
    EXPECT_EQ(openFileDialog(nullptr, options), (Paths{"/pictures/a.png"}));
    EXPECT_EQ(arguments(), (std::vector<std::string>{"--file-selection", "--file-filter=Images | *.png *.jpg",
                                                     "--file-filter=Nothing | "}));

    options.allowMultiple = true;
    // One path per line: the space in "b c.jpg" must not split it, which is why the newline is
    // asked for as separator below.
    answer("/pictures/a.png\n/pictures/b c.jpg\n/pictures/ü.png\n", 0);
    EXPECT_EQ(openFileDialog(nullptr, options),
              (Paths{"/pictures/a.png", "/pictures/b c.jpg", fs::path(u8"/pictures/ü.png")}));
    const auto args = arguments();
    // ASSERT, not EXPECT: the indexing below would run past the end of a shorter list.
    ASSERT_GE(args.size(), 3u);
    EXPECT_EQ(args[1], "--multiple");
    EXPECT_EQ(args[2], "--separator=\n");
}

// Folder and proposed name are joined into a single --filename argument. The exact comparison also
// proves that allowMultiple adds no --multiple here.
TEST_F(FileDialogs, SaveDialogProposesTheNameInTheStartFolder) {
    FileDialogOptions options;
    options.initialFolder = dir.path();
    options.defaultFileName = "out put.png";
    options.allowMultiple = true;  // not for saving
    answer("/results/out put.png\n", 0);
    EXPECT_EQ(saveFileDialog(nullptr, options), fs::path("/results/out put.png"));
    EXPECT_EQ(arguments(), (std::vector<std::string>{"--file-selection", "--save", "--confirm-overwrite",
                                                     "--filename=" + dir.path().string() + "/out put.png"}));
}

TEST_F(FileDialogs, CancelGivesAnEmptyResult) {
    FileDialogOptions options;
    for (int code : {1, 0}) {  // the chooser's cancel, and an answer of nothing
        SCOPED_TRACE(code);
        answer("", code);
        EXPECT_TRUE(openFolderDialog(nullptr, options).empty());
        EXPECT_TRUE(openFileDialog(nullptr, options).empty());
        EXPECT_TRUE(saveFileDialog(nullptr, options).empty());
    }
    // A cancelled chooser's output does not count.
    answer("/pictures/a.png\n", 1);
    // A complete, valid path was printed, but exit code 1 outweighs it.
    EXPECT_TRUE(openFileDialog(nullptr, options).empty());
}

// An answer is taken whole or not at all. In the second case "/a/file with" alone would pass as an
// absolute path, but the next line, "newline.png", is not absolute, so the first is dropped too
// instead of naming a wrong file.
TEST_F(FileDialogs, AnAnswerThatIsNoListOfPathsGivesNothing) {
    FileDialogOptions single;
    FileDialogOptions multiple;
    multiple.allowMultiple = true;
    struct Case {
        const char* name;
        std::string output;
        int code;
        // A reference to one of the two locals above, which outlive the table.
        const FileDialogOptions& options;
    };
    const Case cases[] = {
        {"several lines for one file", "/a/first\n/a/second\n", 0, single},
        {"a path broken over two lines", "/a/file with\nnewline.png\n", 0, multiple},
        {"a relative path", "pictures/a.png\n", 0, single},
        {"a failing chooser", "/a/file.png\n", 5, single},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answer(c.output, c.code);
        EXPECT_TRUE(openFileDialog(nullptr, c.options).empty());
        EXPECT_TRUE(saveFileDialog(nullptr, c.options).empty());
    }
}

// A file name is bytes and need not be UTF-8: what the chooser names is handed over byte for byte.
TEST_F(FileDialogs, NamesThatAreNotUtf8ComeBackAsTheirBytes) {
    FileDialogOptions options;
    // The byte e9 is followed by a space, so it is no UTF-8 sequence, and ff and fe never occur in
    // UTF-8. Converting through UTF-16 with replacement characters would lose them.
    answer("/a/caf\xe9 \xff\xfe\n", 0);
    EXPECT_EQ(openFolderDialog(nullptr, options), (Paths{fs::path("/a/caf\xe9 \xff\xfe")}));
    options.allowMultiple = true;
    // The second name is a valid two-byte "ü" followed by a stray continuation byte, so valid and
    // invalid parts are mixed in one name.
    answer("/a/\xff\xfe.png\n/a/\xc3\xbc\x80.png\n", 0);
    EXPECT_EQ(openFileDialog(nullptr, options), (Paths{fs::path("/a/\xff\xfe.png"), fs::path("/a/\xc3\xbc\x80.png")}));
    // These three bytes would encode the surrogate D800, which UTF-8 forbids although the byte
    // pattern looks well formed.
    answer("/a/\xed\xa0\x80.png\n", 0);
    EXPECT_EQ(saveFileDialog(nullptr, options), fs::path("/a/\xed\xa0\x80.png"));
}

// The variable names a program that does not exist in the test's own folder, so starting it fails;
// the dialogs report that like a cancel.
TEST_F(FileDialogs, WithoutAChooserEveryDialogGivesNothing) {
    ::setenv("WINPORT_FILE_CHOOSER", (dir / "no such chooser").c_str(), 1);
    FileDialogOptions options;
    EXPECT_TRUE(openFolderDialog(nullptr, options).empty());
    EXPECT_TRUE(openFileDialog(nullptr, options).empty());
    EXPECT_TRUE(saveFileDialog(nullptr, options).empty());
}

// Both a missing folder and a relative one lead to no --filename argument at all, and the dialog
// still opens and returns its answer.
TEST_F(FileDialogs, AStartFolderThatCannotBeFoundIsIgnored) {
    FileDialogOptions options;
    options.initialFolder = dir / "missing";
    answer("/a/b\n", 0);
    EXPECT_EQ(openFolderDialog(nullptr, options), (Paths{"/a/b"}));
    EXPECT_EQ(arguments(), (std::vector<std::string>{"--file-selection", "--directory"}));
    options.initialFolder = "relative/folder";
    openFolderDialog(nullptr, options);
    EXPECT_EQ(arguments(), (std::vector<std::string>{"--file-selection", "--directory"}));
}

// What the timer saw while the chooser was up; the timer only fires if the dialog pumps messages.
struct WhileOpen {
    // Static because a timer procedure is a plain function without a context argument. The values
    // outlive a test, so a test that changes quit has to set it back.
    static inline HWND owner = nullptr;
    static inline const testsupport::ScriptedFileChooser* chooser = nullptr;
    static inline bool fired = false;
    static inline BOOL ownerEnabled = TRUE;
    static inline bool quit = false;

    static void CALLBACK tick(HWND, UINT, UINT_PTR id, DWORD) {
        // A timer without a window is known by its id alone. Killing it first makes the tick
        // happen once.
        KillTimer(nullptr, id);
        fired = true;
        ownerEnabled = IsWindowEnabled(owner);
        if (quit) {
            PostQuitMessage(3);  // the chooser stays at its gate until the dialog ends it
            return;
        }
        // Lets the chooser go on; it waits at the gate until now.
        chooser->openGate();
    }
};

// The toolkit windows of this test program have no native window, so the owner is a plain one and
// the dialog is called as the backend calls it.
TEST_F(FileDialogs, TheOwnerIsDisabledWhileTheThreadKeepsPumping) {
    WNDCLASSEXW cls{};
    cls.cbSize = sizeof(cls);
    cls.lpfnWndProc = DefWindowProcW;
    cls.lpszClassName = L"DialogOwner";
    RegisterClassExW(&cls);
    WhileOpen::owner = CreateWindowExW(0, L"DialogOwner", L"", 0, 0, 0, 10, 10, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(WhileOpen::owner, nullptr);
    WhileOpen::chooser = &chooser;
    // Gate and timer must be ready before Show, which does not return until the chooser ends. The
    // tick can only run inside Show's own message loop, and it is what opens the gate; without
    // pumping, the chooser would wait there.
    ASSERT_TRUE(chooser.closeGate());
    SetTimer(nullptr, 0, USER_TIMER_MINIMUM, &WhileOpen::tick);
    answer("/a/file.png\n", 0);

    IFileOpenDialog* dialog = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_ALL, IID_IFileOpenDialog,
                               reinterpret_cast<void**>(&dialog)),
              S_OK);
    EXPECT_EQ(dialog->Show(WhileOpen::owner), S_OK);
    dialog->Release();
    EXPECT_TRUE(WhileOpen::fired);
    EXPECT_FALSE(WhileOpen::ownerEnabled);
    // Show has to enable the owner again before it returns.
    EXPECT_TRUE(IsWindowEnabled(WhileOpen::owner));
    DestroyWindow(WhileOpen::owner);
    UnregisterClassW(L"DialogOwner", nullptr);
}

// The tick posts a quit with code 3 and leaves the gate closed, so the chooser cannot finish by
// itself. The dialog must end it, return nothing despite the prepared answer, and put the quit
// back with its code for the outer loop.
TEST_F(FileDialogs, AQuitRequestEndsTheChooserAndReachesTheCallersLoop) {
    WhileOpen::owner = nullptr;
    WhileOpen::quit = true;
    WhileOpen::fired = false;
    WhileOpen::chooser = &chooser;
    ASSERT_TRUE(chooser.closeGate());
    SetTimer(nullptr, 0, USER_TIMER_MINIMUM, &WhileOpen::tick);
    answer("/a/file.png\n", 0);

    EXPECT_TRUE(openFileDialog(nullptr, FileDialogOptions{}).empty());
    WhileOpen::quit = false;
    EXPECT_TRUE(WhileOpen::fired);
    MSG msg;
    // PM_REMOVE also takes the quit out of the queue, so it does not end the loop of a later test.
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 3u);
}

}  // namespace
