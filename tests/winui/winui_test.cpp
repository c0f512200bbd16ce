// The native Windows windows, made for real and driven in process under
// wine on an X display: the layout tables, the folder field's rule, the
// settings file and the first-run windows of the deferred start-up, and
// whole jobs against the stand-in (its hosts.ini named by
// CLIPVANE_TEST_HOSTS), with the message boxes read instead of shown.
#include "core/firstrun/firstrunsteps.h"
#include "core/job/jobcontroller.h"
#include "core/queue/addresstext.h"
#include "core/queue/listrun.h"
#include "core/settings/preferences.h"
#include "core/source/servicehosts.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/windows/wide.h"
#include "winui/about/aboutbox.h"
#include "winui/app/programwindows.h"
#include "winui/common/controls.h"
#include "winui/common/dpi.h"
#include "winui/common/gauge.h"
#include "winui/common/linkdrop.h"
#include "winui/firstrun/firstrunwindows.h"
#include "winui/listwindow/listwindow.h"
#include "winui/mainwindow/clipchooser.h"
#include "winui/mainwindow/mainwindow.h"
#include "winui/progress/progresswindow.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <oleacc.h>
#include <set>
#include <vector>

#undef DeleteFile

namespace clipvane::winui {
namespace {

using platform::windows::ProgramPath;

// Runs the window thread's messages until `done` holds or `seconds` pass.
bool pumpUntil(const std::function<bool()>& done, double seconds = 60)
{
    // The deadline is fixed once, with seconds converted to whole milliseconds, so 0.5 gives 500
    // ms.
    const auto end = std::chrono::steady_clock::now() +
                     std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
    // done is tested before each round, so a condition that already holds returns true without
    // pumping.
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        MSG message{};
        // Drains every queued message, then sleeps 10 ms; this is what lets the window thread's
        // timers, posted calls and modal loops move on during a test.
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
        ::Sleep(10);
    }
    return true;
}

// Returns a new, empty folder ending in "/". The process id and a per-process counter keep calls
// apart, and the name says what the folder is for.
std::string freshFolder(const std::string& name)
{
    static int count = 0;
    const std::string folder = ProgramPath(std::filesystem::temp_directory_path().wstring()) +
                               "/clipvane-winui-" + std::to_string(::GetCurrentProcessId()) + "-" +
                               std::to_string(++count) + "-" + name + "/";
    // Wine gives process numbers again from one run to the next.
    std::filesystem::remove_all(platform::windows::WidePath(folder));
    // The std::filesystem calls are given the wide form of the path, so folders named with
    // non-ASCII letters resolve correctly.
    std::filesystem::create_directories(platform::windows::WidePath(folder));
    return folder;
}

// Base fixture for the window tests. It points the executable folder at a fresh folder, records
// message boxes and shell opens in vectors instead of acting on them, and builds the program's
// windows with the main window shown.
class WindowsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Optional: without CLIPVANE_TEST_HOSTS the hosts are left as they are, and JobTest skips
        // in that case.
        if (const char* hosts = std::getenv("CLIPVANE_TEST_HOSTS"))
            SetCurrentHosts(LoadServiceHosts(hosts));
        m_beside = freshFolder("beside");
        platform::SetExecutableFolderForTests(m_beside);
        // With both markers written, the first-run windows count as done; FirstStartTest returns
        // false here to see them.
        if (markersPresent()) {
            WriteMarker(m_beside + kFirewallMarker);
            WriteMarker(m_beside + kCodecMarker);
        }
        // Boxes are recorded instead of shown, so tests read m_boxes and no modal box ever blocks
        // the pump.
        SetMessageRecorderForTests(
            [this](const std::string& text, bool) { m_boxes.push_back(text); });
        SetShellOpenerForTests([this](const std::string& what) { m_opened.push_back(what); });
        PrepareControls();
        m_windows = std::make_unique<ProgramWindows>();
        main().show();
    }
    void TearDown() override
    {
        // The windows go first, while the hooks are still set, so anything they record or open
        // during destruction still lands in this fixture.
        m_windows.reset();
        SetMessageRecorderForTests({});
        SetShellOpenerForTests({});
        platform::SetExecutableFolderForTests("");
    }
    // Subclasses override this to start as on a first run.
    virtual bool markersPresent() const { return true; }

    MainWindow& main() { return *m_windows->mainWindow; }
    ProgressWindow& progress() { return *m_windows->progressWindow; }
    // Swaps the video id in the example page address: the 8 characters of "vid=1001" become "vid="
    // plus the given id, so "1004" gives "vid=1004".
    std::string page(const std::string& vid) const
    {
        std::string address = ExamplePageAddress(CurrentHosts());
        address.replace(address.find("vid=1001"), 8, "vid=" + vid);
        return address;
    }
    // Past the deferred start-up, which would otherwise come in the middle.
    void settle()
    {
        // Waits at most 10 seconds, and a failure stops the test, since the start-up step would
        // otherwise run in the middle of the checks.
        ASSERT_TRUE(pumpUntil([this] { return !main().startupTimerActive(); }, 10));
    }

    // The folder handed to SetExecutableFolderForTests; the settings and marker files are read
    // from here.
    std::string m_beside;
    std::vector<std::string> m_boxes;
    std::vector<std::string> m_opened;
    // Reset and rebuilt by tests that stand for a fresh start of the program.
    std::unique_ptr<ProgramWindows> m_windows;
};

// One row of a layout table: a control id, its rectangle in 96-DPI units, and the text it must
// show; an empty text skips the text check.
struct Place
{
    int id;
    int left, top, width, height; // a width of 0: sized to its text
    const char* text;
};

// The layout's places are in units of a 96-DPI screen: each is found
// scaled to the DPI the window is shown at.
void expectLayout(HWND window, int clientWidth, int clientHeight, const std::vector<Place>& table,
                  UINT shownAt = 0)
{
    // shownAt lets a test name a DPI it forced by message; 0 means the window's own DPI.
    const UINT dpi = shownAt ? shownAt : DpiOf(window);
    RECT client{};
    ::GetClientRect(window, &client);
    // The client size is scaled too; at 144 DPI, for example, 408 is expected as Scaled(408, 144),
    // half again as large.
    EXPECT_EQ(client.right, Scaled(clientWidth, dpi)) << dpi << " DPI";
    EXPECT_EQ(client.bottom, Scaled(clientHeight, dpi)) << dpi << " DPI";
    for (const Place& place : table) {
        SCOPED_TRACE(std::to_string(place.id) + " " + place.text);
        // Controls are looked up by their dialog id within this window, so the ids in each table
        // must belong to that window.
        HWND control = ::GetDlgItem(window, place.id);
        ASSERT_NE(control, nullptr);
        const RECT at = PlaceOf(control);
        EXPECT_EQ(at.left, Scaled(place.left, dpi));
        EXPECT_EQ(at.top, Scaled(place.top, dpi));
        if (place.width > 0) {
            EXPECT_EQ(at.right - at.left, Scaled(place.width, dpi));
        } else {
            // An auto-sized control only has to have some width, since its exact width depends on
            // the font and the text.
            EXPECT_GT(at.right - at.left, 0);
        }
        wchar_t kind[16] = {};
        ::GetClassNameW(control, kind, 16);
        // At the layout DPI a combo box must still match exactly; the 2-pixel tolerance applies
        // only when it is scaled.
        if (::lstrcmpiW(kind, L"ComboBox") == 0 && dpi != kLayoutDpi) {
            // A drop-down list's closed height follows its font, which it
            // keeps above a least size of its own: within a few pixels.
            EXPECT_NEAR(at.bottom - at.top, Scaled(place.height, dpi), 2);
        } else {
            EXPECT_EQ(at.bottom - at.top, Scaled(place.height, dpi));
        }
        // Empty table text means no check, which covers edit fields, gauges and labels filled in
        // at run time.
        if (place.text[0] != '\0') {
            EXPECT_EQ(TextOf(control), place.text);
        }
    }
}

TEST_F(WindowsTest, EveryWindowHasTheLayoutsGeometryAndTexts)
{
    HWND window = main().handle();
    // The Windows stage runs this suite at 96 DPI and again at 144.
    if (const char* screen = std::getenv("CLIPVANE_TEST_DPI")) {
        // When the suite runs at a forced DPI, the main window must really be at it; otherwise
        // every scaled check below would compare against the wrong numbers.
        EXPECT_EQ(DpiOf(window), static_cast<UINT>(std::atoi(screen)));
    }
    EXPECT_EQ(TextOf(window), "Clipvane 1.0");
    // A minimize box but no maximize box or sizing border, so the main window keeps its laid-out
    // size.
    const auto style = ::GetWindowLongW(window, GWL_STYLE);
    EXPECT_TRUE(style & WS_MINIMIZEBOX);
    EXPECT_FALSE(style & WS_MAXIMIZEBOX);
    EXPECT_FALSE(style & WS_THICKFRAME);
    expectLayout(
        window, 408, 253,
        {{MainWindow::sSpeedButton2, 336, 8, 57, 49, "Help"},
         {MainWindow::sLabel1, 8, 72, 0, 13, "MySpaceTV URL:"},
         {MainWindow::sEdit1, 8, 88, 385, 21, ""},
         {MainWindow::sLabel2, 8, 112, 340, 13, ""},
         {MainWindow::sSpeedButton1, 280, 144, 113, 35, "Start"},
         {MainWindow::sLabel4, 8, 154, 0, 13, "Save as:"},
         {MainWindow::sComboBox1, 64, 150, 121, 21, ""},
         {MainWindow::sLabel3, 8, 184, 0, 13, "Output Folder:"},
         {MainWindow::sDirectoryEdit1, 8, 200, 385, 21, ""},
         {MainWindow::sCheckBox1, 8, 224, 219, 20, "Open video file when process completes"}});
    // The example shows its "&" as itself.
    const std::string example = TextOf(main().control(MainWindow::sLabel2));
    // rfind at position 0 checks that the label begins with this text.
    EXPECT_EQ(example.rfind("Example: http://", 0), 0u);
    // SS_NOPREFIX stops the static control from treating "&" as a mnemonic marker, so an "&" in
    // the address is drawn as itself.
    EXPECT_TRUE(::GetWindowLongW(main().control(MainWindow::sLabel2), GWL_STYLE) & SS_NOPREFIX);
    // Tab goes through every control in the layout's order, the drawn
    // buttons included, and comes round.
    std::vector<int> cycle;
    HWND at = main().control(MainWindow::sEdit1);
    // Seven steps from the address field: all six tab stops and then the first again, which proves
    // the cycle closes.
    for (int i = 0; i < 7; ++i) {
        cycle.push_back(::GetDlgCtrlID(at));
        at = ::GetNextDlgTabItem(window, at, FALSE);
    }
    EXPECT_EQ(cycle, (std::vector<int>{MainWindow::sEdit1, MainWindow::sSpeedButton1,
                                       MainWindow::sComboBox1, MainWindow::sCheckBox1,
                                       MainWindow::sDirectoryEdit1, MainWindow::sSpeedButton2,
                                       MainWindow::sEdit1}));

    // The caption is compared as a plain string, the same string the Qt window test expects.
    EXPECT_EQ(TextOf(progress().handle()), "Devad Ivava ri VIV OroR...");
    expectLayout(progress().handle(), 389, 163,
                 {{ProgressWindow::sLabel3, 8, 8, 369, 13, "Video Title: <untitled>"},
                  {ProgressWindow::sLabel1, 8, 32, 0, 13, "Current Operation:"},
                  {ProgressWindow::sGauge1, 8, 48, 369, 17, ""},
                  {ProgressWindow::sLabel2, 8, 80, 0, 13, "Total Progress:"},
                  {ProgressWindow::sGauge2, 8, 96, 369, 17, ""},
                  {ProgressWindow::sSpeedButton1, 304, 128, 73, 25, "Cancel"}});

    AboutBox& about = *m_windows->aboutBox;
    EXPECT_EQ(TextOf(about.handle()), "About");
    expectLayout(about.handle(), 393, 289,
                 {{AboutBox::Label1, 8, 8, 0, 19, "Clipvane"},
                  {AboutBox::Label2, 8, 32, 0, 13, "Version: 1.0"},
                  {AboutBox::Bevel1, 8, 48, 377, 2, ""},
                  {AboutBox::Label5, 8, 56, 0, 13, ""},
                  {AboutBox::Label3, 8, 80, 0, 13, ""},
                  {AboutBox::Label4, 8, 104, 0, 13, ""},
                  {AboutBox::Button3, 264, 256, 121, 25, "OK"}});
    // The about box is a layered window; its opacity is read back and must be 240 out of 255.
    BYTE opacity = 0;
    DWORD flags = 0;
    ASSERT_TRUE(::GetLayeredWindowAttributes(about.handle(), nullptr, &opacity, &flags));
    EXPECT_EQ(opacity, 240);

    // The first-run windows exist even when their markers are present, so their layouts can be
    // checked without running them.
    CodecOfferWindow& codec = *m_windows->codecOfferWindow;
    EXPECT_EQ(TextOf(codec.handle()), "Clipvane Installation");
    expectLayout(
        codec.handle(), 385, 211,
        {{CodecOfferWindow::Label1, 16, 64, 337, 33,
          "Clipvane requires that the DivX video codec be installed in order to work."},
         {CodecOfferWindow::RadioButton1, 16, 112, 345, 17, "Install DivX video codec now"},
         {CodecOfferWindow::RadioButton2, 16, 136, 345, 17,
          "DivX video codec is already installed on my computer"},
         {CodecOfferWindow::Button1, 288, 168, 75, 25, "Done"}});

    FirewallProbeWindow& firewall = *m_windows->firewallProbeWindow;
    EXPECT_EQ(TextOf(firewall.handle()), "Windows Firewall Settings");
    expectLayout(firewall.handle(), 544, 464,
                 {{FirewallProbeWindow::Label1, 8, 8, 543, 13,
                   "Clipvane requires that the Windows Firewall be allowed in order to work."},
                  {FirewallProbeWindow::Button1, 8, 32, 75, 25, "Start"},
                  {FirewallProbeWindow::Label2, 256, 112, 0, 13, "Example:"}});
}

// Moved to a screen of another DPI, a window takes the size Windows gives
// it and lays its controls and fonts out again at that DPI; and back.
TEST_F(WindowsTest, AWindowMovedToAScreenOfAnotherDpiIsLaidOutAgain)
{
    HWND window = progress().handle();
    const UINT own = DpiOf(window);
    // Sends WM_DPICHANGED as Windows would. The suggested frame is moved to the window's current
    // top-left corner, so only its size changes.
    auto moveTo = [window, own](UINT dpi) {
        RECT frame{};
        ::GetWindowRect(window, &frame);
        // The frame as Windows would suggest it; its edges are drawn at the
        // screen's own DPI, which a message cannot change.
        RECT suggested =
            FrameForClient(Scaled(389, dpi), Scaled(163, dpi),
                           static_cast<DWORD>(::GetWindowLongW(window, GWL_STYLE)),
                           static_cast<DWORD>(::GetWindowLongW(window, GWL_EXSTYLE)), own);
        ::OffsetRect(&suggested, frame.left - suggested.left, frame.top - suggested.top);
        ::SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(dpi, dpi),
                       reinterpret_cast<LPARAM>(&suggested));
    };
    const std::vector<Place> layout = {
        {ProgressWindow::sLabel3, 8, 8, 369, 13, "Video Title: <untitled>"},
        {ProgressWindow::sLabel1, 8, 32, 0, 13, "Current Operation:"},
        {ProgressWindow::sGauge1, 8, 48, 369, 17, ""},
        {ProgressWindow::sGauge2, 8, 96, 369, 17, ""},
        {ProgressWindow::sSpeedButton1, 304, 128, 73, 25, "Cancel"}};
    // The height of the font the operation label uses; a negative lfHeight is a character height,
    // so -11 at 96 DPI must scale with the DPI.
    auto fontHeight = [this] {
        LOGFONTW font{};
        ::GetObjectW(reinterpret_cast<HFONT>(::SendMessageW(
                         progress().control(ProgressWindow::sLabel1), WM_GETFONT, 0, 0)),
                     sizeof font, &font);
        return font.lfHeight;
    };
    // Half again as large, so 96 becomes 144; integer division means an odd DPI rounds down.
    const UINT larger = own * 3 / 2;
    // Laid out at the larger DPI, with that DPI passed to expectLayout because the window was told
    // of it by message.
    moveTo(larger);
    expectLayout(window, 389, 163, layout, larger);
    EXPECT_EQ(progress().dpi(), larger);
    EXPECT_EQ(fontHeight(), Scaled(-11, larger)) << "the labels' font grew with them";
    // The label's right edge at the larger DPI; after the move back it must be smaller, because
    // the label is sized to text drawn in the smaller font.
    const int labelWidth = PlaceOf(progress().control(ProgressWindow::sLabel1)).right;
    moveTo(own);
    expectLayout(window, 389, 163, layout, own);
    EXPECT_EQ(fontHeight(), Scaled(-11, own));
    EXPECT_LT(PlaceOf(progress().control(ProgressWindow::sLabel1)).right, labelWidth)
        << "a label sized to its text follows its font";
}

TEST_F(WindowsTest, TheFolderFieldKeepsItsRuleAndTakesNoTyping)
{
    settle();
    const std::string home = platform::PathForDisplay(platform::HomeFolder());
    // The folder rule, case by case: a trailing backslash is added when missing ("D:\Clips"
    // becomes "D:\Clips\"), kept when present, and a bare "C:" becomes "C:\". An empty folder
    // falls back to the home folder.
    const struct
    {
        const char* given;
        std::string shown;
    } cases[] = {
        {"D:\\Clips", "D:\\Clips\\"},
        {"D:\\Clips\\", "D:\\Clips\\"},
        {"C:\\", "C:\\"},
        {"C:", "C:\\"},
        {"", home},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        // The field is set through the window and then read back through it, so each case is
        // checked in the form the field shows.
        main().setOutputFolder(c.given);
        EXPECT_EQ(main().outputFolder(), c.shown);
    }
    HWND field = main().control(MainWindow::sDirectoryEdit1);
    // A typed character, a cut and a paste are sent straight to the field, and none of them may
    // change it; the folder changes only through setOutputFolder.
    main().setOutputFolder("D:\\Clips\\");
    ::SendMessageW(field, WM_CHAR, 'x', 0);
    ::SendMessageW(field, WM_CUT, 0, 0);
    ::SendMessageW(field, WM_PASTE, 0, 0);
    EXPECT_EQ(main().outputFolder(), "D:\\Clips\\");
}

TEST_F(WindowsTest, GaugesHoldTheirBoundsAndTheProgressWindowCannotBeClosed)
{
    // Shown first, so the refused closes below are tried on a visible window.
    progress().show();
    HWND step = progress().control(ProgressWindow::sGauge1);
    // Out-of-range values are held at the ends: 130 becomes 100 and -5 becomes 0, while 47 is
    // kept.
    for (const auto& [given, held] : {std::pair{130, 100}, {-5, 0}, {47, 47}}) {
        SetGauge(step, given);
        EXPECT_EQ(GaugeValue(step), held) << given;
    }
    ::SendMessageW(progress().handle(), WM_CLOSE, 0, 0);
    ::SendMessageW(progress().handle(), WM_COMMAND, IDCANCEL, 0);
    // The window ignores both WM_CLOSE and the IDCANCEL command that Escape produces in a dialog.
    EXPECT_TRUE(progress().visible());
    // A long operation widens its label; the title keeps its width.
    progress().setOperation(std::string(80, 'x'));
    const RECT operation = PlaceOf(progress().control(ProgressWindow::sLabel1));
    EXPECT_GT(operation.right - operation.left, 300);
    progress().setTitle(std::string(200, 'y'));
    const RECT title = PlaceOf(progress().control(ProgressWindow::sLabel3));
    // The title keeps the table's width of 369, scaled to the window's DPI, however long the text
    // is.
    EXPECT_EQ(title.right - title.left, Scaled(369, DpiOf(progress().handle())));
}

TEST_F(WindowsTest, SettingsAreWrittenAtTheEndAndAppliedAtTheNextStart)
{
    settle();
    main().setOutputFolder("C:\\Videos");
    // Moves the frame to x 200, y 100. The file stores the folder, which gains its trailing
    // backslash, then top before left, hence "100" and then "200".
    MoveFrameTo(main().handle(), 200, 100);
    // Writes the file at once, as the program does at its end.
    main().saveSettings();
    EXPECT_EQ(platform::ReadFilePrefix(m_beside + "set.txt", 100),
              "C:\\Videos\\\r\n100\r\n200\r\n");

    // The next start: the folder and the place, once the deferred step runs.
    m_windows.reset();
    // The file is replaced while no windows exist, so the next ProgramWindows reads this one. Its
    // folder has no trailing backslash, which the folder rule then adds.
    ASSERT_TRUE(platform::WriteWholeFile(m_beside + "set.txt", "D:\\Clips\r\n120\r\n40\r\n", 0644));
    m_windows = std::make_unique<ProgramWindows>();
    main().show();
    // The settings are applied by the deferred start-up step, so the checks must wait until after
    // settle.
    settle();
    EXPECT_EQ(main().outputFolder(), "D:\\Clips\\");
    RECT frame{};
    ::GetWindowRect(main().handle(), &frame);
    // Top 120 and left 40, in the order the file lists them.
    EXPECT_EQ(frame.top, 120);
    EXPECT_EQ(frame.left, 40);
}

// Puts `formats` on the clipboard: each a format and its bytes.
void SetClipboard(HWND owner, const std::vector<std::pair<UINT, std::string>>& formats)
{
    // An ASSERT in a void helper returns only from the helper; the calling test goes on.
    ASSERT_TRUE(::OpenClipboard(owner));
    ::EmptyClipboard();
    for (const auto& [format, bytes] : formats) {
        // Two extra zero bytes end both narrow and UTF-16 text, whichever kind the format holds.
        HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, bytes.size() + 2);
        char* at = static_cast<char*>(::GlobalLock(memory));
        std::memcpy(at, bytes.data(), bytes.size());
        at[bytes.size()] = at[bytes.size() + 1] = '\0';
        ::GlobalUnlock(memory);
        ::SetClipboardData(format, memory);
    }
    ::CloseClipboard();
}

// The raw bytes of the UTF-16 form, as CF_UNICODETEXT holds them; SetClipboard adds the
// terminator.
std::string Utf16Bytes(const std::string& text)
{
    const std::wstring wide = platform::windows::Wide(text);
    return std::string(reinterpret_cast<const char*>(wide.data()), wide.size() * sizeof(wchar_t));
}

// "HTML Format" as a browser writes it: a header of byte offsets, the page
// it came from, and the fragment.
std::string HtmlClip(const std::string& fragment, const std::string& source)
{
    // Each offset field is ten zeros wide, so writing its digits moves nothing after it. That is
    // why the sizes can be measured before the digits are filled in.
    const std::string head = "Version:0.9\r\nStartHTML:0000000000\r\nEndHTML:0000000000\r\n"
                             "StartFragment:0000000000\r\nEndFragment:0000000000\r\nSourceURL:" +
                             source + "\r\n";
    const std::string before = "<html><body>\r\n<!--StartFragment-->";
    const std::string after = "<!--EndFragment-->\r\n</body></html>";
    std::string clip = head + before + fragment + after;
    auto put = [&clip](const char* name, std::size_t value) {
        const std::size_t at = clip.find(name) + std::strlen(name);
        const std::string digits = std::to_string(value);
        // Right-aligns the digits in their ten-digit field, so a value of 135 overwrites the last
        // three zeros and reads 0000000135.
        clip.replace(at + 10 - digits.size(), digits.size(), digits);
    };
    put("StartHTML:", head.size());
    // clip.size() is already the final length, because filling in the fields keeps their width.
    put("EndHTML:", clip.size());
    put("StartFragment:", head.size() + before.size());
    put("EndFragment:", head.size() + before.size() + fragment.size());
    return clip;
}

// Deletes the saved address list before the windows are built and again after they are gone, so
// each test starts without a list and leaves none behind.
class ListWindowTest : public WindowsTest
{
protected:
    void SetUp() override
    {
        platform::DeleteFile(listPath());
        WindowsTest::SetUp();
    }
    void TearDown() override
    {
        WindowsTest::TearDown();
        platform::DeleteFile(listPath());
    }
    static std::string listPath() { return AddressListPath(platform::UserConfigFolder()); }
    ListWindow& list() { return *main().listWindow(); }
    // The state of each entry in the main window's address list, in list order.
    std::vector<ListState> states()
    {
        std::vector<ListState> result;
        for (const ListEntry& entry : main().addressList().entries())
            result.push_back(entry.state);
        return result;
    }
    // Sends the list window the click notification the button itself would send, with the button's
    // handle as lParam.
    void press(int button)
    {
        ::SendMessageW(list().handle(), WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                       reinterpret_cast<LPARAM>(list().control(button)));
    }
};

TEST_F(ListWindowTest, PastedOrDroppedAddressesMakeAListThatOutlivesTheProgram)
{
    settle();
    const std::string a = "http://a.test/watch?v=1&t=2";
    const std::string b = "https://b.test/clip/2";
    HWND field = main().control(MainWindow::sEdit1);
    // A starting address, so the first paste can be seen to replace it.
    main().setAddress("kept");
    // One address pastes as ever; several go to the list.
    SetClipboard(main().handle(), {{CF_UNICODETEXT, Utf16Bytes(b)}});
    ::SendMessageW(field, EM_SETSEL, 0, -1);
    ::SendMessageW(field, WM_PASTE, 0, 0);
    // With the whole field selected, pasting one address replaces the text, and the list stays
    // hidden.
    EXPECT_EQ(main().address(), b);
    EXPECT_FALSE(list().visible());
    // Three lines holding a twice: the list gets two entries, the duplicate dropped, and the field
    // keeps b.
    SetClipboard(main().handle(), {{CF_UNICODETEXT, Utf16Bytes(a + "\r\n" + b + "\r\n" + a)}});
    ::SendMessageW(field, WM_PASTE, 0, 0);
    EXPECT_EQ(main().address(), b);
    EXPECT_TRUE(list().visible());
    EXPECT_EQ(states(), (std::vector<ListState>(2, ListState::Waiting)));
    EXPECT_EQ(list().cellText(0, 0), a);
    EXPECT_EQ(list().cellText(1, 1), "Waiting");
    // With two entries waiting and none chosen, only Start is enabled.
    EXPECT_TRUE(::IsWindowEnabled(list().control(ListWindow::sStart1)));
    EXPECT_FALSE(::IsWindowEnabled(list().control(ListWindow::sStopAfter1)));
    EXPECT_FALSE(::IsWindowEnabled(list().control(ListWindow::sRemove1)));
    EXPECT_EQ(TextOf(list().control(ListWindow::sLabel3)), "2 waiting");
    expectLayout(list().handle(), 520, 300,
                 {{ListWindow::sListView1, 8, 24, 504, 200, ""},
                  {ListWindow::sRateEdit1, 76, 232, 80, 21, ""},
                  {ListWindow::sStart1, 8, 266, 72, 25, "&Start"},
                  {ListWindow::sStopAfter1, 84, 266, 124, 25, "Stop &after this one"},
                  {ListWindow::sClearSaved1, 364, 266, 84, 25, "&Clear saved"}});

    // HTML from a browser: its links, not the page it came from.
    const std::string c = "http://c.test/v?id=3";
    // The HTML comes with a plain-text form that holds no address. The links are taken from the
    // HTML in document order, and its SourceURL page is ignored.
    SetClipboard(main().handle(),
                 {{::RegisterClipboardFormatW(L"HTML Format"),
                   HtmlClip("<a href=\"" + c + "\">three</a> and <a href='" + a + "'>one</a>",
                            "http://source.test/page.html")},
                  {CF_UNICODETEXT, Utf16Bytes("three and one")}});
    IDataObject* data = nullptr;
    ASSERT_EQ(::OleGetClipboard(&data), S_OK);
    // DroppedText reads the same clipboard contents through an IDataObject, the form a drop
    // delivers.
    EXPECT_EQ(AddressesIn(DroppedText(data)), (std::vector<std::string>{c, a}));
    data->Release();
    ::SendMessageW(field, WM_PASTE, 0, 0);
    // Only c is new, because a is already listed, which makes three.
    EXPECT_EQ(states(), (std::vector<ListState>(3, ListState::Waiting)));
    // takeAddresses finds the address inside free text, without the trailing period, and sets it
    // as the address; text without one returns false.
    EXPECT_TRUE(main().takeAddresses("see " + b + "."));
    EXPECT_EQ(main().address(), b);
    EXPECT_FALSE(main().takeAddresses("no address"));

    // The list window's speed limit is the preference every job takes.
    SetText(list().control(ListWindow::sRateEdit1), " 2M ");
    list().applyRateLimit();
    EXPECT_EQ(Preferences().rateLimit(), 2 * 1024 * 1024);
    SetText(list().control(ListWindow::sRateEdit1), "fast");
    list().applyRateLimit();
    // Unparseable text is refused: the field goes back to "2M" and the preference keeps that
    // value.
    EXPECT_EQ(TextOf(list().control(ListWindow::sRateEdit1)), "2M");
    SetText(list().control(ListWindow::sRateEdit1), "");
    list().applyRateLimit();
    // An empty field means no limit, stored as 0.
    EXPECT_EQ(Preferences().rateLimit(), 0);

    // Chosen and removed; the rest is there at the next start, in sight.
    list().choose(1, true);
    EXPECT_TRUE(::IsWindowEnabled(list().control(ListWindow::sRemove1)));
    press(ListWindow::sRemove1);
    EXPECT_EQ(main().addressList().size(), 2U);
    // A new ProgramWindows stands for the next start: the saved list is read back and shown, but
    // nothing runs and no box appears.
    m_windows.reset();
    m_windows = std::make_unique<ProgramWindows>();
    main().show();
    settle();
    EXPECT_TRUE(list().visible());
    EXPECT_EQ(list().cellText(0, 0), a);
    EXPECT_EQ(list().cellText(1, 0), c);
    EXPECT_FALSE(main().job().busy()) << "nothing starts by itself";
    EXPECT_TRUE(m_boxes.empty());

    // A damaged list is set aside, and said.
    const std::string damaged = "{\"version\":1,\"addresses\":[{\"addr";
    m_windows.reset();
    ASSERT_TRUE(platform::WriteWholeFile(listPath(), damaged, 0600).ok());
    m_windows = std::make_unique<ProgramWindows>();
    main().show();
    settle();
    EXPECT_EQ(m_boxes, std::vector<std::string>{
                           DamagedListMessage(platform::PathForDisplay(listPath()),
                                              platform::PathForDisplay(listPath() + ".damaged"))});
    EXPECT_EQ(platform::ReadFilePrefix(listPath() + ".damaged", 100), damaged);
    EXPECT_TRUE(main().addressList().empty());
    // The ".damaged" file is not one TearDown deletes, so it is removed here.
    platform::DeleteFile(listPath() + ".damaged");
}

class FirstStartTest : public WindowsTest
{
    // No markers are written, so the start-up step must run both first-run windows.
    bool markersPresent() const override { return false; }
};

TEST_F(FirstStartTest, TheFirewallWindowComesFirstThenTheCodecOfferEachOnce)
{
    // Each first-run window is closed from inside its own modal loop, by a
    // timer of the window thread.
    std::vector<std::string> seen;
    // The timer belongs to the window thread, so it fires inside each modal loop; every 50 ms it
    // closes whichever first-run window is modal and visible.
    Timer closer(main().executor());
    closer.start(50, true, [&] {
        for (DialogWindow* window :
             {static_cast<DialogWindow*>(m_windows->firewallProbeWindow.get()),
              static_cast<DialogWindow*>(m_windows->codecOfferWindow.get())}) {
            if (window->runningModal() && window->visible()) {
                // Recorded once per window, because WM_CLOSE ends the modal loop before the next
                // tick.
                seen.push_back(window->layoutName());
                EXPECT_FALSE(main().visible()) << "the main window is out of the way";
                ::SendMessageW(window->handle(), WM_CLOSE, 0, 0);
            }
        }
    });
    settle();
    // The firewall window's layout name comes before the codec offer's, and each appears once.
    EXPECT_EQ(seen, (std::vector<std::string>{"TForm4", "TForm3"}));
    EXPECT_TRUE(main().visible());
    // Closing each window writes its marker beside the executable with "Done" and CR LF, which is
    // what the other fixtures write to skip these windows.
    for (const char* marker : {kFirewallMarker, kCodecMarker})
        EXPECT_EQ(platform::ReadFilePrefix(m_beside + marker, 100), "Done\r\n") << marker;
}

TEST_F(WindowsTest, HelpMenuAboutBoxAndCodecOfferOpenTheirAddresses)
{
    settle();
    // Each action goes through the shell opener and is recorded in call order: the help page, the
    // product page twice, then a mail link to the support address.
    main().runMenuItem(MainWindow::Contents1);
    main().runMenuItem(MainWindow::VisitTolrandWebSite1);
    m_windows->aboutBox->openWebSite();
    m_windows->aboutBox->writeMail();
    const ServiceHosts& hosts = CurrentHosts();
    EXPECT_EQ(m_opened,
              (std::vector<std::string>{platform::HelpPage(), ProductPageAddress(hosts),
                                        ProductPageAddress(hosts), "mailto:" + hosts.support}));
    m_opened.clear();
    CodecOfferWindow& codec = *m_windows->codecOfferWindow;
    codec.finishOffer(); // the first choice is taken at first
    ::SendMessageW(codec.control(CodecOfferWindow::RadioButton1), BM_SETCHECK, BST_UNCHECKED, 0);
    ::SendMessageW(codec.control(CodecOfferWindow::RadioButton2), BM_SETCHECK, BST_CHECKED, 0);
    // m_opened holds one address for both calls: the install choice opens the installer, and the
    // already-installed choice opens nothing.
    codec.finishOffer();
    EXPECT_EQ(m_opened, (std::vector<std::string>{CodecInstallerAddress(hosts)}));
}

// What a screen reader hears of a control, asked as one asks (MSAA).
struct Heard
{
    std::string name;
    long role = 0;
    std::string value;
    // STATE_SYSTEM bits; only the focused bit is tested here.
    long state = 0;
};

// The control's accessible object as a reader in another process gets it:
// WM_GETOBJECT, then the object taken from its answer. (Wine's
// AccessibleObjectFromWindow asks in a way of its own that its
// LresultFromObject does not take.)
IAccessible* AccessibleOf(HWND control)
{
    const LRESULT answer =
        ::SendMessageW(control, WM_GETOBJECT, 0, static_cast<LPARAM>(OBJID_CLIENT));
    IAccessible* object = nullptr;
    // An answer of 0 or less carries no object, and a failed unmarshal also gives null; callers
    // then hear an empty Heard.
    if (answer <= 0 ||
        FAILED(::ObjectFromLresult(answer, IID_IAccessible, 0, reinterpret_cast<void**>(&object))))
        return nullptr;
    return object;
}

Heard Hear(HWND control)
{
    Heard heard;
    IAccessible* object = AccessibleOf(control);
    if (!object)
        return heard;
    // CHILDID_SELF asks about the control itself rather than a child element.
    VARIANT self{};
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    // Converts each returned BSTR and frees it; a null BSTR becomes an empty string.
    auto text = [](BSTR b) {
        std::string t = b ? platform::windows::Narrow(std::wstring_view(b, ::SysStringLen(b))) : "";
        ::SysFreeString(b);
        return t;
    };
    BSTR name = nullptr;
    if (object->get_accName(self, &name) == S_OK)
        heard.name = text(name);
    BSTR value = nullptr;
    if (object->get_accValue(self, &value) == S_OK)
        heard.value = text(value);
    VARIANT role{};
    // Role and state are kept only when they come back as VT_I4; otherwise they stay 0.
    if (object->get_accRole(self, &role) == S_OK && role.vt == VT_I4)
        heard.role = role.lVal;
    VARIANT state{};
    if (object->get_accState(self, &state) == S_OK && state.vt == VT_I4)
        heard.state = state.lVal;
    object->Release();
    return heard;
}

TEST_F(WindowsTest, AScreenReaderHearsEachDrawnControlAndCanPressItsButtons)
{
    // COM is initialised for this thread because IAccessible calls are made directly, and it is
    // uninitialised at the end.
    settle();
    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    progress().show();
    progress().setOperation("Downloading...");
    SetGauge(progress().control(ProgressWindow::sGauge1), 42);
    SetGauge(progress().control(ProgressWindow::sGauge2), 7);
    struct Case
    {
        const char* what;
        HWND control;
        Heard heard;
    };
    // Each drawn button reports the push-button role, its caption as name and no value. Each gauge
    // reports the progress-bar role, the label before it as name and its percent as value.
    const Case cases[] = {
        {"Start", main().control(MainWindow::sSpeedButton1), {"Start", ROLE_SYSTEM_PUSHBUTTON, ""}},
        {"Help", main().control(MainWindow::sSpeedButton2), {"Help", ROLE_SYSTEM_PUSHBUTTON, ""}},
        {"the folder's button",
         ::GetDlgItem(main().control(MainWindow::sDirectoryEdit1), 1),
         {"Browse", ROLE_SYSTEM_PUSHBUTTON, ""}},
        {"Cancel",
         progress().control(ProgressWindow::sSpeedButton1),
         {"Cancel", ROLE_SYSTEM_PUSHBUTTON, ""}},
        // Named by the operation's label before it, as Windows names a bar.
        {"the step's gauge",
         progress().control(ProgressWindow::sGauge1),
         {"Downloading...", ROLE_SYSTEM_PROGRESSBAR, "42%"}},
        {"the total's gauge",
         progress().control(ProgressWindow::sGauge2),
         {"Total Progress", ROLE_SYSTEM_PROGRESSBAR, "7%"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(c.control, nullptr);
        const Heard heard = Hear(c.control);
        EXPECT_EQ(heard.name, c.heard.name);
        EXPECT_EQ(heard.role, c.heard.role);
        EXPECT_EQ(heard.value, c.heard.value);
    }
    progress().hide();

    // The buttons are in the Tab order, say when they have the focus, and
    // are pressed by Space, Enter or the reader's default action: Start
    // with no address says so, each time.
    HWND start = main().control(MainWindow::sSpeedButton1);
    // Both drawn buttons carry WS_TABSTOP, so Tab reaches them like standard buttons.
    for (const int id : {MainWindow::sSpeedButton1, MainWindow::sSpeedButton2}) {
        EXPECT_TRUE(::GetWindowLongW(main().control(id), GWL_STYLE) & WS_TABSTOP) << id;
    }
    ::SetFocus(start);
    // After SetFocus, the accessible state must include the focused bit.
    EXPECT_TRUE(Hear(start).state & STATE_SYSTEM_FOCUSED);
    m_boxes.clear();
    // Three ways to press Start: Space, Enter, and the reader's default action. With no address,
    // each starts a job that ends in one message box.
    const std::function<void()> presses[] = {
        [start] { ::SendMessageW(start, WM_KEYDOWN, VK_SPACE, 0); },
        [start] { ::SendMessageW(start, WM_KEYDOWN, VK_RETURN, 0); },
        [start] {
            IAccessible* object = AccessibleOf(start);
            ASSERT_NE(object, nullptr);
            VARIANT self{};
            self.vt = VT_I4;
            self.lVal = CHILDID_SELF;
            EXPECT_EQ(object->accDoDefaultAction(self), S_OK);
            object->Release();
        },
    };
    // Waiting for box count i + 1 ties each box to its own press, so three presses must give
    // exactly three boxes.
    for (std::size_t i = 0; i < std::size(presses); ++i) {
        presses[i]();
        // Each job ends (no address) before the next press.
        EXPECT_TRUE(pumpUntil([&] { return m_boxes.size() == i + 1 && !main().job().busy(); }, 30))
            << "press " << i;
    }
    EXPECT_FALSE(main().job().busy());
    ::CoUninitialize();
}

class JobTest : public WindowsTest
{
protected:
    // Skips without the hosts file. Otherwise it waits past start-up, waits up to 120 s for the
    // converter, points the output at a fresh folder, and unticks the open-when-done box so no
    // file is opened.
    void SetUp() override
    {
        if (!std::getenv("CLIPVANE_TEST_HOSTS"))
            GTEST_SKIP() << "no stand-in (CLIPVANE_TEST_HOSTS)";
        WindowsTest::SetUp();
        settle();
        ASSERT_TRUE(pumpUntil([this] { return main().job().converterReady(); }, 120));
        m_out = freshFolder("out");
        main().setOutputFolder(platform::PathForDisplay(m_out));
        ::SendMessageW(main().control(MainWindow::sCheckBox1), BM_SETCHECK, BST_UNCHECKED, 0);
    }
    std::string m_out;
};

TEST_F(JobTest, AWholeJobFromTheMainWindowSavesTheAvi)
{
    main().setAddress(page("1004"));
    // The click hides the main window and shows the progress window at once, before any pumping.
    main().startButton().click();
    EXPECT_TRUE(progress().visible());
    EXPECT_FALSE(main().visible());
    std::set<int> steps, totals;
    std::set<std::string> operations;
    // Each pump round samples both gauges and the operation label, so the sets gather the distinct
    // values seen until the first box appears.
    ASSERT_TRUE(pumpUntil(
        [&] {
            steps.insert(GaugeValue(progress().control(ProgressWindow::sGauge1)));
            totals.insert(GaugeValue(progress().control(ProgressWindow::sGauge2)));
            operations.insert(TextOf(progress().control(ProgressWindow::sLabel1)));
            return !m_boxes.empty();
        },
        300));
    EXPECT_EQ(m_boxes, (std::vector<std::string>{"Done."}));
    // Three or more distinct values means each gauge actually moved during the job.
    EXPECT_GE(totals.size(), 3u) << "the total gauge moved";
    EXPECT_GE(steps.size(), 3u) << "the step gauge moved";
    EXPECT_TRUE(operations.count("Converting..."));
    EXPECT_EQ(TextOf(progress().control(ProgressWindow::sLabel3)),
              "title: Night train through the mountains");
    // The file is named after the page's title and carries the upper-case ".AVI" extension.
    EXPECT_TRUE(platform::FileExists(m_out + "Night train through the mountains.AVI"));
    EXPECT_TRUE(main().visible());
    EXPECT_FALSE(progress().visible());
    // A finished job clears the address field.
    EXPECT_EQ(main().address(), "");
    EXPECT_TRUE(m_opened.empty()) << "the option was unticked";
}

TEST_F(JobTest, CancelDuringTheDownloadSavesNothingAndClosingIsRefusedMeanwhile)
{
    main().setAddress(page("2001"));
    main().startButton().click();
    // Waits until the operation text begins with "Downloading", so the close request and the
    // cancel both fall inside the download.
    ASSERT_TRUE(pumpUntil([&] {
        return TextOf(progress().control(ProgressWindow::sLabel1)).rfind("Downloading", 0) == 0;
    }));
    main().requestClose();
    EXPECT_TRUE(main().job().busy()) << "the close was refused";
    progress().cancelButton().click();
    ASSERT_TRUE(pumpUntil([&] { return !m_boxes.empty(); }));
    // A cancelled job also ends with the single "Done." box.
    EXPECT_EQ(m_boxes, (std::vector<std::string>{"Done."}));
    // The output folder stays empty after the cancel: no partial file is left.
    EXPECT_TRUE(std::filesystem::is_empty(platform::windows::WidePath(m_out)));
    EXPECT_TRUE(main().visible());
    EXPECT_EQ(main().address(), "");
}

// Answers the clip chooser from inside its modal loop once it has read the
// page: `act` with it; what it showed.
struct ChooserAnswer
{
    std::vector<std::string> lines;
    std::string status;
    bool okEnabled = false;
};

// Starts a 50 ms watcher on the window thread, then opens the chooser, whose modal loop keeps the
// watcher firing. Once the chooser has listed its clips, the watcher stops itself, copies the
// lines, status and OK state, and hands the chooser to act, which must end the loop.
ChooserAnswer answerChooser(MainWindow& window, const std::function<void(ClipChooser&)>& act)
{
    ChooserAnswer answer;
    Timer watcher(window.executor());
    watcher.start(50, true, [&] {
        ClipChooser* chooser = window.clipChooser();
        // Returns and tries again on the next tick until a chooser exists and has listed.
        if (!chooser || !chooser->listed())
            return;
        watcher.stop();
        HWND list = chooser->control(ClipChooser::ClipList);
        const auto count = ::SendMessageW(list, LB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < count; ++i) {
            // Sized by LB_GETTEXTLEN, which excludes the terminator; std::wstring keeps room for
            // it past size().
            std::wstring line(static_cast<std::size_t>(::SendMessageW(list, LB_GETTEXTLEN, i, 0)),
                              L'\0');
            ::SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(line.data()));
            answer.lines.push_back(platform::windows::Narrow(line));
        }
        answer.status = TextOf(chooser->control(ClipChooser::ClipStatus));
        answer.okEnabled = ::IsWindowEnabled(chooser->control(ClipChooser::OkButton));
        act(*chooser);
    });
    // Returns only after the chooser's modal loop has ended.
    window.chooseClip();
    return answer;
}

TEST_F(JobTest, WhatAJobLeftOutIsToldAtItsEndAndTheSubtitleChoiceIsKept)
{
    const std::string b = "http://" + CurrentHosts().video;
    // MP4 only for this page, set back to AVI afterwards.
    main().setOutputFormat(OutputFormat::Mp4);
    main().setAddress(b + "/subs/fake-picture.html");
    main().startButton().click();
    ASSERT_TRUE(pumpUntil([&] { return !m_boxes.empty(); }, 300));
    // A finished job that left something out still ends in one box: "Done.", a blank line, then
    // the reason.
    EXPECT_EQ(m_boxes, (std::vector<std::string>{
                           "Done.\n\nThe page's picture is left out: what the address holds is "
                           "no JPEG, PNG or WebP picture."}));
    EXPECT_TRUE(platform::FileExists(m_out + "A film with a fake picture.mp4"));
    main().setOutputFormat(OutputFormat::Avi);

    // The address field's subtitle items, in their order: Automatic, All, None.
    main().runAddressMenuItem(MainWindow::Subtitles1 + 2);
    EXPECT_EQ(Preferences().subtitleChoice().mode, SubtitleChoice::Mode::None);
    main().runAddressMenuItem(MainWindow::Subtitles1);
    EXPECT_EQ(Preferences().subtitleChoice().mode, SubtitleChoice::Mode::Automatic);
}

TEST_F(JobTest, ThePagesClipsAreOfferedAndTheChosenOneBecomesTheAddress)
{
    const std::string b = "http://" + CurrentHosts().video;
    main().setAddress(b + "/web/several.html");
    const ChooserAnswer answer = answerChooser(main(), [](ClipChooser& chooser) {
        ::SendMessageW(chooser.control(ClipChooser::ClipList), LB_SETCURSEL, 2, 0);
        ::SendMessageW(chooser.handle(), WM_COMMAND, IDOK, 0);
    });
    EXPECT_EQ(answer.status, "Choose the clip of \"Three clips and a player\" to save:");
    EXPECT_EQ(
        answer.lines,
        (std::vector<std::string>{
            "Video file, 640x360, from og:video: " + b + "/media/clip.mp4  (saved by default)",
            "Video file, 320x180, from video: " + b + "/media/clip-vp8.webm",
            "Video file, 1280x720, 1:30, from JSON-LD: " + b + "/media/clip.webm",
            "Player page, from embed: " + b + "/web/hls.html",
            "HLS stream, from embed: " + b + "/hls/ts/master.m3u8"}));
    // The chosen line's address, without its description.
    EXPECT_EQ(main().address(), b + "/media/clip.webm");

    // Cancel leaves the address as it was.
    answerChooser(main(), [](ClipChooser& chooser) {
        ::SendMessageW(chooser.handle(), WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(main().address(), b + "/media/clip.webm");

    // A page without clips says so, and nothing can be chosen: here, with
    // no Edge or Chrome to play it, what to install.
    main().setAddress(b + "/web/article.html");
    // OK does nothing without a clip, so a close is sent after it to end the loop.
    const ChooserAnswer none = answerChooser(main(), [](ClipChooser& chooser) {
        ::SendMessageW(chooser.handle(), WM_COMMAND, IDOK, 0); // Enter: nothing to take
        ::SendMessageW(chooser.handle(), WM_CLOSE, 0, 0);
    });
    EXPECT_EQ(none.status,
              "Error: This page plays its video only in a browser, and neither Microsoft Edge "
              "nor Google Chrome was found. Install one of them and try again.");
    EXPECT_TRUE(none.lines.empty());
    EXPECT_FALSE(none.okEnabled);
    EXPECT_EQ(main().address(), b + "/web/article.html");
}

class ListJobTest : public JobTest
{
protected:
    void SetUp() override
    {
        platform::DeleteFile(AddressListPath(platform::UserConfigFolder()));
        JobTest::SetUp();
    }
    void TearDown() override
    {
        JobTest::TearDown();
        platform::DeleteFile(AddressListPath(platform::UserConfigFolder()));
    }
};

TEST_F(ListJobTest, TheListSavesEachAddressInTurnAndWritesWhatFailed)
{
    const std::string missing = "http://" + CurrentHosts().video + "/web/no-such-page.html";
    // Three addresses, the middle one a page that does not exist, so one fails and the run goes on
    // past it.
    main().addToList({page("1004"), missing, page("1001")});
    ListWindow& list = *main().listWindow();
    ::SendMessageW(list.handle(), WM_COMMAND, MAKEWPARAM(ListWindow::sStart1, BN_CLICKED),
                   reinterpret_cast<LPARAM>(list.control(ListWindow::sStart1)));
    std::set<std::string> captions;
    ASSERT_TRUE(pumpUntil(
        [&] {
            // The caption is sampled every round; during a list run it gains " - n of 3".
            captions.insert(TextOf(progress().handle()));
            return !main().listRun().running() && !m_boxes.empty();
        },
        600));
    // One summary box for the whole run instead of one per job.
    EXPECT_EQ(m_boxes, (std::vector<std::string>{"2 clips saved, 1 failed: the list says why."}));
    EXPECT_TRUE(platform::FileExists(m_out + "Night train through the mountains.AVI"));
    EXPECT_TRUE(platform::FileExists(m_out + "Harbour lights at dusk.AVI"));
    // A saved row's first cell becomes the clip's title, while the failed row keeps its address.
    EXPECT_EQ(list.cellText(0, 0), "Night train through the mountains");
    EXPECT_EQ(list.cellText(0, 1), "Saved: Night train through the mountains.AVI");
    EXPECT_EQ(list.cellText(1, 0), missing);
    EXPECT_EQ(list.cellText(1, 1).rfind("Failed: Error: ", 0), 0U) << list.cellText(1, 1);
    for (const char* place : {" - 1 of 3", " - 2 of 3", " - 3 of 3"})
        EXPECT_TRUE(std::any_of(captions.begin(), captions.end(), [place](const std::string& c) {
            return c.find(place) != std::string::npos;
        })) << place;
    // When the run ends, the caption is back to its plain text.
    EXPECT_EQ(TextOf(progress().handle()), "Devad Ivava ri VIV OroR...");
    EXPECT_TRUE(main().visible());
    EXPECT_FALSE(progress().visible());
    EXPECT_TRUE(::IsWindowEnabled(list.control(ListWindow::sTryAgain1)));
    // The saved list still has all three entries, with the failed one kept as Failed, which
    // matches Try again being enabled.
    const LoadedList kept = LoadAddressList(AddressListPath(platform::UserConfigFolder()));
    ASSERT_EQ(kept.list.size(), 3U);
    EXPECT_EQ(kept.list.at(1).state, ListState::Failed);
}

} // namespace
} // namespace clipvane::winui
