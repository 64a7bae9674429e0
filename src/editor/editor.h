// The editor: its state and every routine of the program, over one platform.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "editor/canvas.h"
#include "editor/copy_policy.h"
#include "fileio/safe_writer.h"
#include "platform/platform.h"
#include "toolkit/mouse.h"

namespace tesserak::editor {

// Every animation and dialog delay is its base value divided by this.
inline constexpr int kSpeedDivisor = 3;

inline constexpr std::string_view kProgramName = "Tesserak";
inline constexpr std::string_view kContactEmail = "qorvin@tesserak.example";
inline constexpr std::string_view kHomePage = "http://www.tesserak.example/";

// The save question on leaving, with and without a current file name.
inline constexpr std::string_view kSaveChangesQuestion = "Save Changes ?";
inline constexpr std::string_view kSaveIconQuestion = " Save Icon ?";

// The editor's shared state. Between clicks the current palette selection
// equals the active box's colour, and the grid and preview show the canvas.
struct EditorState {
  Canvas canvas;
  std::int16_t frontColour = 0;
  std::int16_t backColour = 0;
  std::int16_t selection = 0;   // the current palette selection
  bool frontActive = false;     // the Front box is pressed in
  bool toggled = false;         // set by a click on either box, used up by a selection update
  bool blank = false;           // no icon: the guarded commands are refused
  bool saved = false;           // set by a save or a load: leaving asks nothing
  std::string fileName;         // code page 437, as typed
  // UTF-8: the base name of the file opened from the command line, which
  // leaves the file name bar empty; the window's title shows it until the bar
  // is cleared or named.
  std::string startName;
  std::int16_t shiftX = 0;      // horizontal shift offset
  std::int16_t shiftY = 0;      // vertical shift offset
  std::uint8_t lastKey = 0;
  toolkit::MouseRegisters mouse;
};

// The window's title for the name of the file open (UTF-8; empty: none):
// "Tesserak", or "Tesserak — NAME".
std::string WindowTitle(std::string_view utf8Name);
// The name the title shows for a file given on the command line: its base
// name, in valid UTF-8.
std::string CommandLineFileName(const std::string& argument);

// What a load applied: nothing (it failed and said why, or there was none),
// the icon, or the icon and, with the Back box pressed in, its back colour as
// the current palette selection, which the click's selection update must then
// not apply again.
enum class LoadResult { kNothing, kIcon, kIconAndSelection };

class Editor {
 public:
  explicit Editor(platform::Platform& platform);
  ~Editor();
  Editor(const Editor&) = delete;
  Editor& operator=(const Editor&) = delete;

  // The whole program: start-up, main loop, exit fade. args are the command
  // line arguments after the program name, as the system gives them (UTF-8
  // paths). Returns the exit code.
  int Run(const std::vector<std::string>& args, std::ostream& console, std::istream& consoleInput);

  EditorState state;

  // Where icon and source files are written; tests put failing ones here.
  fileio::FileOps* fileOps = &fileio::SystemFileOps();
  // Called after every click has been handled, for tests that check invariants.
  std::function<void()> afterClick;
  // Ends the process when it is asked to end at once; tests catch it instead.
  std::function<void(int exitCode)> endProcess = [](int exitCode) { std::_Exit(exitCode); };
  // The time that names a recovery file.
  std::function<std::time_t()> wallClock = [] { return std::time(nullptr); };
  // Where the recovery copy of unsaved work is kept, and where Run takes the
  // copies of editors that did not end normally (copy_policy.h; the state
  // folder: copy_folder.h); none: no copies.
  std::unique_ptr<CopyPlace> copyPlace;
  // Told, at the first poll after it changes, whether the icon has unsaved
  // changes (leaving would ask about them); false once the editor is leaving.
  std::function<void(bool unsaved)> onUnsavedChanges;

  // --- Start-up, screen layout and main loop
  void PollMouse();
  void DrawWorkArea();
  void DrawToolbar();
  void DrawAdjustmentPanel();
  void ExitFade();

  // --- Icon canvas and colour selection
  void SetCell(int x, int y, int colour);
  // A cell under the grid painted by hand in the current palette selection
  // (its far edge lines reach the margin's column and row 40); a changed
  // colour clears the saved flag.
  void PaintCell(int x, int y);
  void ClearCanvas();
  // Whether a cell changed colour.
  bool ReplaceColour(int oldColour);
  void RedrawCanvas();
  void MarkPaletteSlot(int colour, bool raised);
  void ToggleFrontBack();
  void UpdateSelection(int oldColour);

  // --- Mouse command dispatch
  void HandleMouseClick();

  // --- Icon transformations
  void ShiftIcon(char direction);    // 'U', 'D', 'L', 'R'
  void FloatSink(int style);         // 1 Float, else Sink
  void ShadowEffect(int distance);   // 1 or 2
  void ChangeColourValue(char sign); // '+' or '-'
  void InvertColours();
  void FlipIcon(char axis);          // 'V' or 'H'
  void RotateIcon(char turn);        // 'R' or 'L'
  void ReportNoIcon();

  // --- Icon files, by names typed in code page 437
  void LoadIcon(const std::string& fileName);
  void SaveIcon(const std::string& fileName);

  // --- Message box
  void MessageBox(std::string_view text);

  // --- Source code generator
  void AskSourceFileName(std::string_view language);  // "QB", "TP7", "TC3"
  void GenerateSource(const std::string& fileName, std::string_view language);

  // --- Save confirmation
  void ConfirmSave(std::string_view question);

  // --- Ending at once on a termination signal or a lost display: unsaved
  // changes go to a recovery file first.
  void EndAtOnce(const platform::TerminateRequest& request);

  // --- The commands behind the dispatch's click regions
  // Runs the command under the release position; returns what a load in it applied.
  LoadResult Dispatch(int releaseX, int releaseY);
  void NewIcon();
  LoadResult OpenIcon();
  void SaveOrSaveAs(int releaseX);  // SAVE or SAVE AS, by where the release was
  LoadResult ClearButton();
  void PickSwatch(int releaseX, int firstColour);

  platform::Platform& platform() { return p_; }

 private:
  // The start-up screen and the initial state, in the order the start-up sets them.
  void DrawScreen();
  void MainLoop();

  // The file name bar's text field drawn empty; the command-line file's name
  // leaves the title with it.
  void ClearFileNameBar();
  // Shows the current file name, or else the command-line file's, in the
  // window's title, when it has changed.
  void UpdateWindowTitle();
  // No current file name: the bar drawn empty, and the title with it.
  void ForgetFileName();
  // Clears the file name bar and takes the line typed there as the current file
  // name; whether it is not empty.
  bool AskFileName();

  // LoadIcon with its outcome; a name that is no path is not found.
  LoadResult ReadIcon(const std::string& fileName);
  LoadResult ReadIcon(const std::optional<std::filesystem::path>& path);
  // SaveIcon with its outcome: whether the file was written.
  bool WriteIcon(const std::string& fileName);
  // The canvas and back colour as an icon file, and written through the safe writer.
  IconFileBytes IconFile() const;
  fileio::WriteResult WriteIconFile(const std::filesystem::path& path) const;
  // Writes a recovery file and says where, or why not; whether it was written.
  bool RecoverIcon();
  // Whether the icon is neither blank nor saved: leaving asks about it.
  bool HasUnsavedChanges() const { return !state.blank && !state.saved; }
  // Whether the icon has unsaved work that is not all back colour: what a
  // recovery copy or file keeps.
  bool HasWorkToRecover() const;
  // The recovery copy: the copies left in its place taken (the recovered
  // files, oldest first) and this editor's copy, with onUnsavedChanges,
  // tended from then on at every poll; ended, which removes the copy.
  std::vector<std::filesystem::path> StartRecoveryCopies();
  std::optional<platform::Nanos> TendUnsavedWork(platform::Nanos now);
  void EndRecoveryCopy();

  platform::Platform& p_;
  std::ostream* console_ = nullptr;
  std::string shownTitle_{kProgramName};
  // Set by Run when the main loop is over, read by EndAtOnce: whatever the
  // icon, the user has decided.
  bool leaving_ = false;

  // Every cell SetCell writes counts, so that the copy's tending sees a change.
  std::uint64_t cellWrites_ = 0;
  struct CopyStamp {
    std::uint64_t cellWrites;
    std::int16_t backColour;
    bool saved, blank, leaving;
    friend bool operator==(const CopyStamp&, const CopyStamp&) = default;
  };
  std::optional<CopyStamp> copyStamp_;  // what the copy's tending last saw
  bool toldUnsaved_ = false;            // what onUnsavedChanges was last told
  std::unique_ptr<CopyStore> copyStore_;
  std::unique_ptr<RecoveryCopy> copy_;
  std::string copyProblem_;             // the last problem told
};

}  // namespace tesserak::editor
