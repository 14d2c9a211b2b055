/*
 * Runs modal forms in software. Each RunModal pushes an Open record onto a stack and loops frames:
 * take window events, from the second frame on take one scripted answer, build the form through
 * ImGui with a DialogFrame, then compose ImGui's draw data over a backdrop with a software
 * rasteriser and upload only the rows that changed. Glyphs are added to the font atlas as texts
 * bring new characters, and a frame that brought some is built again over the rebuilt atlas. A
 * nested form draws over the composed picture of the form below it. On closing, the window gets
 * back what it showed before, a transcript record is appended and, once no form is left, keys
 * released meanwhile are released on the game's input device.
 */
#include "screens/dialogs/DialogHost.h"

#include <imgui.h>
#include <imgui_freetype.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cmath>
#include <fstream>

#include "foundation/ErrorLog.h"
#include "platform/Clipboard.h"
#include "platform/Clock.h"
#include "platform/Cp932.h"
#include "platform/InputDevice.h"
#include "platform/TriangleRasterizer.h"
#include "platform/VirtualKeys.h"
#include "platform/Window.h"

namespace kel {

namespace {

using platform::Event;
using platform::EventKind;

// Font height in pixels: the forms were laid out for a 12-pixel Gothic.
constexpr float kFontPixels = 12.0f;
// A font file larger than this is not read.
constexpr uint64_t kMaxFontBytes = 64ull << 20;
// The first size of a picture when the display has none yet.
constexpr int kFallbackWidth = 640, kFallbackHeight = 480;
// Converted texts kept between frames.
constexpr size_t kMaxCachedTexts = 4096;
// The rectangle drawn just inside the button that holds keyboard focus.
constexpr ImU32 kFocusColour = IM_COL32(0x00, 0x78, 0xD7, 0xFF);
// Texture 1 is the font atlas; pictures of a frame follow it.
constexpr intptr_t kFirstPicture = 2;
// Pictures beyond this many in one build are not drawn, so picture texture ids stay within
// kFirstPicture..kFirstPicture+255.
constexpr size_t kMaxPictures = 256;
// Pixels between an open drop-down list's frame and its first and last items.
constexpr float kListPadding = 2;

// ImGui packs R in the low byte, then G, B and A, while the rasteriser takes A, R, G, B from high
// to low: IM_COL32(0x00, 0x78, 0xD7, 0xFF) is 0xFFD77800 and becomes 0xFF0078D7.
uint32_t ToArgb(ImU32 c) {
  const uint32_t r = c & 0xFF, g = c >> 8 & 0xFF, b = c >> 16 & 0xFF, a = c >> 24 & 0xFF;
  return a << 24 | r << 16 | g << 8 | b;
}

// The whole font file in memory from ImGui's allocator (the atlas takes it over, so it is
// never copied); nullptr when it cannot be read.
void* ReadFontFile(const std::string& path, int& size) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return nullptr;
  in.seekg(0, std::ios::end);
  const std::streamoff length = in.tellg();
  // The size comes from seeking to the end; an empty file, an unreadable one or one over 64 MiB
  // gives nullptr, so the caller falls back to the built-in font.
  if (length <= 0 || static_cast<uint64_t>(length) > kMaxFontBytes) return nullptr;
  in.seekg(0);
  void* data = ImGui::MemAlloc(static_cast<size_t>(length));
  if (!data || !in.read(static_cast<char*>(data), length)) {
    // A failed allocation or short read frees the buffer here, since the atlas never receives it.
    ImGui::MemFree(data);
    return nullptr;
  }
  size = static_cast<int>(length);
  return data;
}

// The code points of UTF-8 text (broken sequences are skipped).
template <typename F>
void ForEachCodePoint(std::string_view utf8, F&& f) {
  size_t i = 0;
  while (i < utf8.size()) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    uint32_t cp = 0;
    size_t n = 0;
    // The lead byte gives the sequence length and its payload bits; each continuation byte adds
    // six more, so E3 81 82 gives 0x3, then 0xC1, then 0x3042.
    if (c < 0x80) {
      cp = c;
      n = 1;
    } else if ((c & 0xE0) == 0xC0) {
      cp = c & 0x1F;
      n = 2;
    } else if ((c & 0xF0) == 0xE0) {
      cp = c & 0x0F;
      n = 3;
    } else if ((c & 0xF8) == 0xF0) {
      cp = c & 0x07;
      n = 4;
    } else {
      // A stray continuation byte or an invalid lead byte is skipped alone.
      ++i;
      continue;
    }
    // A sequence cut short by the end of the text ends the walk.
    if (i + n > utf8.size()) break;
    bool ok = true;
    for (size_t k = 1; k < n; ++k) {
      const unsigned char t = static_cast<unsigned char>(utf8[i + k]);
      if ((t & 0xC0) != 0x80) ok = false;
      cp = cp << 6 | (t & 0x3F);
    }
    // After a bad continuation byte only the lead byte is skipped, so the next byte is read afresh
    // as a possible lead.
    i += ok ? n : 1;
    if (ok) f(cp);
  }
}

// Cuts UTF-8 text to at most `bytes`, never inside a character.
void TrimUtf8(std::string& utf8, size_t bytes) {
  if (utf8.size() <= bytes) return;
  // Steps back while the byte at the cut is a continuation byte, so the cut lands before a lead
  // byte: cutting "aあ" (61 E3 81 82) to 3 steps back from 3 to 1 and keeps "a".
  size_t end = bytes;
  while (end > 0 && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80) --end;
  utf8.resize(end);
}

void ApplyStyle(ImGuiStyle& style) {
  // Starts again from ImGui's defaults, so nothing set before survives; the forms then get square,
  // bordered, unpadded windows and a light palette.
  style = ImGuiStyle();
  style.WindowPadding = ImVec2(0, 0);
  style.WindowRounding = 0;
  style.WindowBorderSize = 1;
  style.ChildRounding = 0;
  style.ChildBorderSize = 0;
  style.FrameRounding = 0;
  style.FrameBorderSize = 1;
  style.FramePadding = ImVec2(4, 3);
  style.ItemSpacing = ImVec2(6, 4);
  style.PopupRounding = 0;
  style.PopupBorderSize = 1;
  style.ScrollbarRounding = 0;
  style.GrabRounding = 0;
  style.TabRounding = 0;
  style.TabBorderSize = 1;
  style.WindowTitleAlign = ImVec2(0.0f, 0.5f);
  // Crisp, solid shapes: the rasteriser draws each pixel once.
  style.AntiAliasedLines = false;
  style.AntiAliasedLinesUseTex = false;
  style.AntiAliasedFill = false;
  ImVec4* c = style.Colors;
  auto rgb = [](int r, int g, int b, float a = 1.0f) { return ImVec4(r / 255.0f, g / 255.0f, b / 255.0f, a); };
  c[ImGuiCol_Text] = rgb(0, 0, 0);
  c[ImGuiCol_TextDisabled] = rgb(0x6D, 0x6D, 0x6D);
  c[ImGuiCol_WindowBg] = rgb(0xF0, 0xF0, 0xF0);
  c[ImGuiCol_ChildBg] = rgb(0xF0, 0xF0, 0xF0, 0.0f);
  c[ImGuiCol_PopupBg] = rgb(0xFF, 0xFF, 0xFF);
  c[ImGuiCol_Border] = rgb(0x7A, 0x7A, 0x7A);
  c[ImGuiCol_BorderShadow] = rgb(0, 0, 0, 0.0f);
  c[ImGuiCol_FrameBg] = rgb(0xFF, 0xFF, 0xFF);
  c[ImGuiCol_FrameBgHovered] = rgb(0xFF, 0xFF, 0xFF);
  c[ImGuiCol_FrameBgActive] = rgb(0xFF, 0xFF, 0xFF);
  c[ImGuiCol_TitleBg] = rgb(0xCC, 0xD9, 0xEA);
  c[ImGuiCol_TitleBgActive] = rgb(0xCC, 0xD9, 0xEA);
  c[ImGuiCol_TitleBgCollapsed] = rgb(0xCC, 0xD9, 0xEA);
  c[ImGuiCol_ScrollbarBg] = rgb(0xF0, 0xF0, 0xF0);
  c[ImGuiCol_ScrollbarGrab] = rgb(0xC2, 0xC2, 0xC2);
  c[ImGuiCol_ScrollbarGrabHovered] = rgb(0xA8, 0xA8, 0xA8);
  c[ImGuiCol_ScrollbarGrabActive] = rgb(0x78, 0x78, 0x78);
  c[ImGuiCol_CheckMark] = rgb(0, 0, 0);
  c[ImGuiCol_SliderGrab] = rgb(0x00, 0x7A, 0xD9);
  c[ImGuiCol_SliderGrabActive] = rgb(0x00, 0x5A, 0x9E);
  c[ImGuiCol_Button] = rgb(0xE1, 0xE1, 0xE1);
  c[ImGuiCol_ButtonHovered] = rgb(0xE5, 0xF1, 0xFB);
  c[ImGuiCol_ButtonActive] = rgb(0xCC, 0xE4, 0xF7);
  c[ImGuiCol_Header] = rgb(0xCC, 0xE8, 0xFF);
  c[ImGuiCol_HeaderHovered] = rgb(0xE5, 0xF3, 0xFF);
  c[ImGuiCol_HeaderActive] = rgb(0x99, 0xD1, 0xFF);
  c[ImGuiCol_Separator] = rgb(0xA0, 0xA0, 0xA0);
  c[ImGuiCol_Tab] = rgb(0xE1, 0xE1, 0xE1);
  c[ImGuiCol_TabHovered] = rgb(0xE5, 0xF1, 0xFB);
  c[ImGuiCol_TabActive] = rgb(0xFF, 0xFF, 0xFF);
  c[ImGuiCol_TabUnfocused] = rgb(0xE1, 0xE1, 0xE1);
  c[ImGuiCol_TabUnfocusedActive] = rgb(0xFF, 0xFF, 0xFF);
  c[ImGuiCol_TextSelectedBg] = rgb(0x33, 0x99, 0xFF, 0.5f);
  c[ImGuiCol_NavHighlight] = rgb(0x00, 0x78, 0xD7);
  // A transparent dimming colour: a modal popup leaves the form under it as drawn.
  c[ImGuiCol_ModalWindowDimBg] = rgb(0, 0, 0, 0.0f);
}

}  // namespace

// One open form and what its current frame is given.
struct DialogHost::Open {
  explicit Open(DialogForm& f) : form(f) {}
  DialogForm& form;
  // Its index in the stack, 0 for the first form; it goes into the ImGui window id so nested forms
  // stay separate windows.
  int depth = 0;
  // What the form is drawn over, width * height ARGB pixels: the game's picture, the composed
  // picture of the form below, or a black fallback.
  std::vector<uint32_t> backdrop;
  int width = 0, height = 0;
  // Frames built so far; during the first (0) the window is centred and focused and no answer is
  // taken.
  int frames = 0;
  bool closed = false;
  // What RunModal returns; it starts as the form's close result and changes only when something
  // closes the form.
  int result = -1;
  // How the form ended, as written into its transcript record.
  std::string answer = "close";
  // This frame's presses: a role named by an answer (empty: none), a focusable item (-1: none).
  std::string pressRole;
  // Set by the first Button whose role matches pressRole, so one answer presses one button; a role
  // left untaken closes the form.
  bool pressTaken = false;
  int pressItem = -1;
  // Enter with no focused button: the first Button with the form's default role takes it and
  // clears it.
  bool pressDefault = false;
  // A text an answer types into the first text field.
  std::string typeText;
  // Given to the next text field built, which replaces its text with typeText and clears this.
  bool typePending = false;
  // Letters and digits pressed this frame, uppercase, passed to the frame as its keys.
  std::string keys;
  bool escape = false;
  // Set by an Input answer: further answers wait for as long as the frame source reports input
  // pending.
  bool waitingForInput = false;
  // Held open by a wait answer until the clock reaches holdUntil.
  bool holding = false;
  uint32_t holdUntil = 0;
  // Frames seen with no answers left: on the first the default role is pressed, on any later one
  // the form closes.
  int defaultSteps = 0;
  // Keyboard focus: an index among the focusable items in their order of building.
  int focus = -1;
  // Focusable items in the last build; focus steps wrap modulo this count.
  int focusCount = 0;
  // -1, 0 or 1: the Tab or arrow step BuildPass applies before the next build.
  int focusMove = 0;
  int focusApplied = -1;  // the text field last given the keyboard
  // For each focusable item of the last build, whether it is a button (Enter and Space press it)
  // or a text field (typed text is held for it).
  std::vector<bool> focusIsButton;
};

// glyphs_ and wanted_ hold one flag per code point of U+0000..U+FFFF; the ImGui context is made by
// the first RunModal that actually opens a form.
DialogHost::DialogHost(platform::Window& window, platform::Clock& clock, std::string fontFile, int fontIndex)
    : window_(window),
      clock_(clock),
      fontFile_(std::move(fontFile)),
      fontIndex_(fontIndex),
      rasterizer_(platform::MakeSoftwareRasterizer()),
      glyphs_(0x10000, false),
      wanted_(0x10000, false) {}

DialogHost::~DialogHost() {
  // The context owns the font atlas and the font data handed to it.
  if (context_) ImGui::DestroyContext(context_);
}

std::string DialogHost::ToUtf8(std::string_view cp932) { return platform::Cp932ToUtf8(cp932); }

bool DialogHost::ToCp932(std::string_view utf8, std::string& cp932) { return platform::Utf8ToCp932Exact(utf8, cp932); }

void DialogHost::QueueAnswers(const std::vector<platform::ScriptedAnswer>& answers) {
  // Answers are queued behind any not yet used; TakeAnswer takes them one per frame from the
  // front.
  answers_.insert(answers_.end(), answers.begin(), answers.end());
}

void DialogHost::EnsureContext() {
  // Made once; later calls only make it current again, so the atlas, active ids and the text cache
  // carry over from form to form.
  if (context_) {
    ImGui::SetCurrentContext(context_);
    return;
  }
  context_ = ImGui::CreateContext();
  ImGui::SetCurrentContext(context_);
  ImGuiIO& io = ImGui::GetIO();
  // Without ini or log file names, ImGui writes nothing of the dialogs to disk.
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  io.ConfigInputTextCursorBlink = false;  // the same picture on every frame of a still form
  io.ConfigWindowsResizeFromEdges = false;
  // A negative timer keeps ImGui from ever compacting its buffers.
  io.ConfigMemoryCompactTimer = -1.0f;
  io.MouseDrawCursor = false;
  // The rasteriser takes each draw command's vertex offset: one form may draw more than the
  // 65,536 vertices that 16-bit indices reach (a long text, many items).
  io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
  // Keys are Windows virtual-key numbers; Tab stays with the host's own focus order.
  io.KeyMap[ImGuiKey_Tab] = 511;
  io.KeyMap[ImGuiKey_LeftArrow] = vk::Left;
  io.KeyMap[ImGuiKey_RightArrow] = vk::Right;
  io.KeyMap[ImGuiKey_UpArrow] = vk::Up;
  io.KeyMap[ImGuiKey_DownArrow] = vk::Down;
  io.KeyMap[ImGuiKey_PageUp] = vk::Prior;
  io.KeyMap[ImGuiKey_PageDown] = vk::Next;
  io.KeyMap[ImGuiKey_Home] = vk::Home;
  io.KeyMap[ImGuiKey_End] = vk::End;
  io.KeyMap[ImGuiKey_Insert] = vk::Insert;
  io.KeyMap[ImGuiKey_Delete] = vk::Delete;
  io.KeyMap[ImGuiKey_Backspace] = vk::Back;
  io.KeyMap[ImGuiKey_Space] = vk::Space;
  io.KeyMap[ImGuiKey_Enter] = vk::Return;
  io.KeyMap[ImGuiKey_Escape] = vk::Escape;
  // Keypad Enter shares the Return key's number.
  io.KeyMap[ImGuiKey_KeyPadEnter] = vk::Return;
  io.KeyMap[ImGuiKey_A] = 'A';
  io.KeyMap[ImGuiKey_C] = 'C';
  io.KeyMap[ImGuiKey_V] = 'V';
  io.KeyMap[ImGuiKey_X] = 'X';
  io.KeyMap[ImGuiKey_Y] = 'Y';
  io.KeyMap[ImGuiKey_Z] = 'Z';
  ApplyStyle(ImGui::GetStyle());
  // The clipboard callbacks reach the host through this pointer; the platform clipboard holds
  // CP932 text and ImGui works in UTF-8.
  io.ClipboardUserData = this;
  io.GetClipboardTextFn = [](void* user) -> const char* {
    auto* host = static_cast<DialogHost*>(user);
    // The returned pointer points into clipboardText_ and stays valid until the next paste; pasted
    // text is cut to a field's byte limit at a character boundary.
    host->clipboardText_.clear();
    if (host->clipboard_) {
      host->clipboardText_ = ToUtf8(host->clipboard_->Text());
      TrimUtf8(host->clipboardText_, kMaxFieldBytes);
    }
    return host->clipboardText_.c_str();
  };
  // Text copied out of a field goes to the platform clipboard converted to CP932.
  io.SetClipboardTextFn = [](void* user, const char* text) {
    auto* host = static_cast<DialogHost*>(user);
    std::string cp932;
    ToCp932(text, cp932);
    if (host->clipboard_) host->clipboard_->SetText(cp932);
  };
  io.Fonts->FontBuilderIO = ImGuiFreeType::GetBuilderForFreeType();
  io.Fonts->FontBuilderFlags = ImGuiFreeTypeBuilderFlags_LightHinting;
  // The atlas width is fixed, and its height grows with the glyphs.
  io.Fonts->TexDesiredWidth = 1024;
  // Latin letters and the kana come with the first atlas; other characters as texts bring them.
  for (uint32_t cp = 0x20; cp < 0x7F; ++cp) wanted_[cp] = true;
  for (uint32_t cp = 0x3000; cp < 0x3100; ++cp) wanted_[cp] = true;
  for (uint32_t cp = 0xFF01; cp < 0xFF5F; ++cp) wanted_[cp] = true;
  // U+FFFD, which ImGui draws for characters without a glyph when the font has one.
  wanted_[0xFFFD] = true;
  // The atlas itself is built by the first RebuildFontIfNeeded, inside the first frame.
  fontDirty_ = true;
  // Starts the frame clock here so the first frame's DeltaTime is short.
  lastFrameMs_ = clock_.NowMs();
}

void DialogHost::NoteText(std::string_view utf8) {
  // Only code points below U+10000 can be added, since the flags cover no more; any new one marks
  // the atlas for rebuilding.
  ForEachCodePoint(utf8, [this](uint32_t cp) {
    if (cp < 0x10000 && !glyphs_[cp] && !wanted_[cp]) {
      wanted_[cp] = true;
      fontDirty_ = true;
    }
  });
}

bool DialogHost::RebuildFontIfNeeded() {
  if (!fontDirty_) return false;
  // Wanted glyphs become built glyphs, so glyphs_ only grows and every build covers every
  // character seen since the context was made.
  fontDirty_ = false;
  ImFontGlyphRangesBuilder builder;
  // Code point 0 is left out because a zero ends an ImGui range list.
  for (uint32_t cp = 1; cp < 0x10000; ++cp) {
    if (wanted_[cp]) glyphs_[cp] = true;
    if (glyphs_[cp]) builder.AddChar(static_cast<ImWchar>(cp));
  }
  ImVector<ImWchar> ranges;
  builder.BuildRanges(&ranges);
  // The atlas keeps a pointer to its ranges.
  ranges_.assign(ranges.begin(), ranges.end());
  ImGuiIO& io = ImGui::GetIO();
  ImFontAtlas& atlas = *io.Fonts;
  if (atlas.ConfigData.empty()) {
    // The first build reads the font; later ones only change the glyphs it is built with.
    int size = 0;
    void* data = ReadFontFile(fontFile_, size);
    if (data) {
      ImFontConfig config;
      config.FontNo = fontIndex_;
      // No oversampling and whole-pixel x positions: glyphs land on pixels, in line with the
      // style's unsmoothed shapes.
      config.OversampleH = config.OversampleV = 1;
      config.PixelSnapH = true;
      // The atlas reads ranges_.data() at each build; since assign may move that storage, later
      // builds set GlyphRanges again before building.
      io.FontDefault = atlas.AddFontFromMemoryTTF(data, size, kFontPixels, &config, ranges_.data());
      ownFont_ = io.FontDefault != nullptr;
    } else {
      LogWarning("Dialogs", "the font file " + fontFile_ + " could not be read; dialogs show Latin letters only");
    }
    // Without a readable font, ImGui's built-in font is used; it holds Latin characters only.
    if (!io.FontDefault) io.FontDefault = atlas.AddFontDefault();
  } else {
    // Drops only the texture: the font config and the file data the atlas owns stay, so the file
    // is not read again.
    atlas.ClearTexData();
    if (ownFont_) atlas.ConfigData[0].GlyphRanges = ranges_.data();
  }
  // Counted into each frame's recorded drawing, so a frame after a rebuild never counts as already
  // shown even if its vertices are equal.
  ++atlasBuilds_;
  if (!atlas.Build()) {
    // A font FreeType cannot read: the built-in Latin font instead.
    ownFont_ = false;
    atlas.Clear();
    io.FontDefault = atlas.AddFontDefault();
    atlas.Build();
  }
  // Id 1 marks the atlas; Compose tells it from pictures, whose ids start at 2.
  io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(1)));
  return true;
}

// Returns the value given to DialogFrame::Close, or the form's CloseResult when it closes by its
// close box, Escape, a close request, an unanswered runner or a hidden window.
int DialogHost::RunModal(DialogForm& form) {
  platform::MessageBoxRecord record;
  record.kind = std::string(form.Kind());
  record.caption = form.Caption();
  // Over kMaxDepth nested forms, after shutdown or with the window hidden, the form gets a
  // transcript record without a frame ever being built.
  if (shutDown_ || static_cast<int>(stack_.size()) >= kMaxDepth || !window_.IsShowing()) {
    // Nothing may open now: the form answers as though its window were closed.
    form.Describe(record);
    record.answer = "close";
    transcript_.push_back(std::move(record));
    // Only the depth case is logged; shutdown and a hidden window close forms quietly.
    if (!shutDown_ && window_.IsShowing())
      LogWarning("Dialogs", "a dialog was asked for while " + std::to_string(stack_.size()) +
                                " were open; it answers as closed");
    return form.CloseResult();
  }
  EnsureContext();
  Open open(form);
  open.depth = static_cast<int>(stack_.size());
  open.result = form.CloseResult();
  // The form is drawn over what the window shows now: the game's picture, or the form
  // below it.
  // The backdrop's storage is kept from form to form: a picture's worth of memory is not
  // cleared and given back each time.
  open.backdrop.swap(spareBackdrop_);
  if (!stack_.empty()) {
    // A nested form starts from what the window shows: the composed picture of the form below,
    // that form included.
    open.backdrop = composed_;
    open.width = composedWidth_;
    open.height = composedHeight_;
  } else if (!backdrop_ || !backdrop_(open.backdrop, open.width, open.height) || open.width <= 0 ||
             open.height <= 0 || open.backdrop.size() < static_cast<size_t>(open.width) * open.height) {
    // A missing or failing backdrop callback, a non-positive size or too few pixels gives a black
    // 640 x 480 picture instead.
    open.width = kFallbackWidth;
    open.height = kFallbackHeight;
    open.backdrop.assign(static_cast<size_t>(open.width) * open.height, 0xFF000000u);
  }
  stack_.push_back(&open);
  // No composed picture belongs to this form yet, so its first frame is composed and uploaded
  // whole.
  composedFrom_ = nullptr;
  windowHoldsComposed_ = false;
  // Characters typed for the form below are not carried into this one.
  ImGui::GetIO().ClearInputCharacters();
  // A field of the form before (same place in the same window) must not carry its edit over.
  ImGui::ClearActiveID();

  // Each pass, except the first, waits for the frame's time or the source's next frame, then takes
  // events, takes an answer from the second frame on, and builds and shows the frame; any step may
  // close the form.
  while (true) {
    if (open.frames > 0) {
      // With a frame source set, the source sets the pace and may end the loop; without one,
      // WaitFrame sleeps out the rest of kFrameMs.
      const bool more = source_ ? source_->NextFrame() : (WaitFrame(), true);
      if (!more) break;
    }
    if (!window_.IsShowing()) break;
    TakeEvents(open);
    if (open.closed || !window_.IsShowing()) break;
    if (open.frames > 0) TakeAnswer(open);
    if (open.closed) break;
    RenderFrame(open);
    ++open.frames;
    if (open.closed) break;
  }

  // Where the window shows this form's last frame, only the rows it drew on differ from
  // what it showed before.
  const bool onlyDrawnRows = windowHoldsComposed_ && composedFrom_ == &open.backdrop &&
                             composedWidth_ == open.width && composedHeight_ == open.height;
  stack_.pop_back();
  composedFrom_ = nullptr;
  ImGui::ClearActiveID();
  form.Describe(record);
  record.answer = open.answer;
  transcript_.push_back(std::move(record));
  if (window_.IsShowing()) {
    // The window shows again what it showed before the form opened.
    if (onlyDrawnRows) {
      // Only the rows the last frame drew over are restored from the backdrop: drawnTop_ 100 and
      // drawnBottom_ 300 on a 640-wide picture copy pixels 64000..191999.
      const size_t row = static_cast<size_t>(open.width);
      std::copy(open.backdrop.begin() + static_cast<ptrdiff_t>(row * drawnTop_),
                open.backdrop.begin() + static_cast<ptrdiff_t>(row * drawnBottom_),
                composed_.begin() + static_cast<ptrdiff_t>(row * drawnTop_));
      Present(composed_, open.width, open.height, drawnTop_, drawnBottom_);
    } else {
      Present(open.backdrop, open.width, open.height);
      // composed_ is kept equal to what the window shows.
      composed_ = open.backdrop;
    }
    composedWidth_ = open.width;
    composedHeight_ = open.height;
  }
  // The backdrop's storage goes back to be reused by the next form.
  spareBackdrop_.swap(open.backdrop);
  if (stack_.empty()) {
    // The last form is gone: text input is switched off, and keys the game's device still counts
    // as down but the host saw released get their release.
    window_.SetTextInput(false, 0, 0, 0, 0);
    ReleaseInput();
  }
  return open.result;
}

void DialogHost::WaitFrame() {
  // The unsigned difference stays right when the clock wraps; nothing is slept once kFrameMs has
  // passed, and RenderFrame moves lastFrameMs_ on.
  const uint32_t now = clock_.NowMs();
  const uint32_t since = now - lastFrameMs_;
  if (since < kFrameMs) clock_.SleepMs(kFrameMs - since);
}

// Drains the pending events, then the window's, into ImGui's io and the Open's per-frame fields; a
// close request, a repeated key change or a termination that hides the window ends the draining
// early.
void DialogHost::TakeEvents(Open& open) {
  ImGuiIO& io = ImGui::GetIO();
  open.keys.clear();
  open.escape = false;
  open.pressItem = -1;
  open.pressDefault = false;
  open.focusMove = 0;
  // Whether a field was editing as of the last build.
  const bool editing = io.WantTextInput;
  // Text typed before the focused field began editing goes in once it edits.
  const bool toField = open.focus >= 0 && open.focus < static_cast<int>(open.focusIsButton.size()) &&
                       !open.focusIsButton[static_cast<size_t>(open.focus)];
  // Held text belongs to the focused text field only; once focus is on a button or nowhere it is
  // dropped.
  if (!toField) heldText_.clear();
  if (editing && !heldText_.empty()) {
    io.AddInputCharactersUTF8(heldText_.c_str());
    heldText_.clear();
  }
  // 256 bits, one per key masked to 0..255: key >> 5 picks the word and key & 31 the bit.
  uint32_t changed[8] = {};  // keys whose state this frame already changed
  auto changedOnce = [&](uint16_t key) {
    const bool was = changed[key >> 5] >> (key & 31) & 1;
    changed[key >> 5] |= 1u << (key & 31);
    return was;
  };
  Event event;
  while (true) {
    if (!pending_.empty()) {
      event = std::move(pending_.front());
      pending_.pop_front();
    } else if (!window_.PollEvent(event)) {
      break;
    }
    switch (event.kind) {
      case EventKind::MouseMove:
        pointerX_ = event.x;
        pointerY_ = event.y;
        io.MousePos = ImVec2(static_cast<float>(event.x), static_cast<float>(event.y));
        break;
      case EventKind::MouseDown:
      case EventKind::MouseUp: {
        const uint16_t key = event.key & 0xFF;
        // A press and its release within one frame would pass unseen: the release waits.
        if (changedOnce(key)) {
          // Pushed to the front, so it comes first next frame; the window's later events stay in
          // the window until then.
          pending_.push_front(std::move(event));
          return;
        }
        const bool down = event.kind == EventKind::MouseDown;
        down_[key] = down;
        pointerX_ = event.x;
        pointerY_ = event.y;
        io.MousePos = ImVec2(static_cast<float>(event.x), static_cast<float>(event.y));
        // Only keys 1, 2 and 4 become ImGui's three mouse buttons; any other only updates down_.
        const int button = key == 1 ? 0 : key == 2 ? 1 : key == 4 ? 2 : -1;
        if (button >= 0) io.MouseDown[button] = down;
        break;
      }
      case EventKind::KeyDown:
      case EventKind::KeyUp: {
        const uint16_t key = event.key & 0xFF;
        // Key 0 is ignored.
        if (key == 0) break;
        if (changedOnce(key)) {
          pending_.push_front(std::move(event));
          return;
        }
        const bool down = event.kind == EventKind::KeyDown;
        down_[key] = down;
        if (key != vk::Tab) io.KeysDown[key] = down;
        // Modifiers are worked out again from down_ on every key, so either the generic key or a
        // left or right one counts.
        io.KeyShift = down_[vk::Shift] || down_[vk::LShift] || down_[vk::RShift];
        io.KeyCtrl = down_[vk::Control] || down_[vk::LControl] || down_[vk::RControl];
        io.KeyAlt = down_[vk::Menu] || down_[vk::LMenu] || down_[vk::RMenu];
        if (!down) break;
        if (key == vk::Tab) {
          // Tab steps focus forward and Shift+Tab back; BuildPass applies the step, wrapping.
          open.focusMove = io.KeyShift ? -1 : 1;
        } else if (key == vk::Escape) {
          open.escape = true;
        } else if (key == vk::Return) {
          // Enter presses the focused button, else the form's default one.
          if (open.focus >= 0 && open.focus < static_cast<int>(open.focusIsButton.size()) &&
              open.focusIsButton[static_cast<size_t>(open.focus)]) {
            open.pressItem = open.focus;
          } else {
            open.pressDefault = true;
          }
        } else if (!editing) {
          if (key == vk::Space && open.focus >= 0 && open.focus < static_cast<int>(open.focusIsButton.size()) &&
              open.focusIsButton[static_cast<size_t>(open.focus)]) {
            open.pressItem = open.focus;
          } else if (key == vk::Left || key == vk::Up) {
            open.focusMove = -1;
          } else if (key == vk::Right || key == vk::Down) {
            open.focusMove = 1;
          } else if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z')) {
            // Only while no field is editing: letters and digits become the frame's keys, by their
            // virtual-key numbers, which equal uppercase ASCII.
            open.keys += static_cast<char>(key);
          }
        }
        break;
      }
      // Wheel steps add up until ImGui takes them in the next build.
      case EventKind::Wheel: io.MouseWheel += static_cast<float>(event.wheel); break;
      case EventKind::TextInput:
        if (editing) {
          io.AddInputCharactersUTF8(event.text.c_str());
        } else if (toField && heldText_.size() + event.text.size() <= kMaxFieldBytes) {
          heldText_ += event.text;
        }
        break;
      case EventKind::CloseRequest:
        // The window's close box closes the form, not the game.
        open.closed = true;
        open.result = open.form.CloseResult();
        open.answer = "close";
        // The remaining events stay unread; the loop ends the form before they matter.
        return;
      case EventKind::Expose:
        windowHoldsComposed_ = false;  // the next frame goes up whole
        break;
      case EventKind::Deactivated:
        // Losing activation counts every key and button as up, so none stays stuck while the
        // window is away.
        for (bool& d : down_) d = false;
        for (bool& d : io.KeysDown) d = false;
        for (bool& d : io.MouseDown) d = false;
        io.KeyShift = io.KeyCtrl = io.KeyAlt = false;
        if (sink_) sink_(event);
        windowHoldsComposed_ = false;
        break;
      case EventKind::Terminate:
        windowHoldsComposed_ = false;
        if (sink_) {
          sink_(event);
        } else {
          // With no sink the window is closed, and the frame loop then ends because the window no
          // longer shows.
          window_.Close();
        }
        if (!window_.IsShowing()) return;
        break;
      case EventKind::Activated:
      case EventKind::Minimized:
      case EventKind::Restored:
        // What the game does with these may draw on the window.
        if (sink_) sink_(event);
        windowHoldsComposed_ = false;
        break;
    }
  }
}

void DialogHost::TakeAnswer(Open& open) {
  // Cleared each frame: a scripted press lasts one frame.
  open.pressRole.clear();
  open.pressTaken = false;
  if (!answered_) return;
  if (open.waitingForInput) {
    // While an Input answer waits, nothing else is taken from the queue.
    if (source_ && source_->InputPending()) return;
    open.waitingForInput = false;
  }
  if (open.holding) {
    // The signed difference handles clock wrap: now 4294967290 with ms 100 gives holdUntil 94, and
    // until 94 is reached now - holdUntil read as int32 is negative.
    if (static_cast<int32_t>(clock_.NowMs() - open.holdUntil) < 0) return;
    open.holding = false;
  }
  if (answers_.empty()) {
    // Out of answers: the default button, and if the form stays open, its close.
    if (open.defaultSteps++ == 0) {
      open.pressRole = std::string(open.form.DefaultRole());
    } else {
      open.closed = true;
      open.result = open.form.CloseResult();
      open.answer = "close";
    }
    return;
  }
  const platform::ScriptedAnswer answer = answers_.front();
  answers_.pop_front();
  using Kind = platform::ScriptedAnswer::Kind;
  switch (answer.kind) {
    case Kind::Close:
      open.closed = true;
      open.result = open.form.CloseResult();
      open.answer = "close";
      break;
    case Kind::Button: open.pressRole = std::string(platform::ButtonRoleName(answer.role)); break;
    // Lowercase letters become uppercase to match the keys TakeEvents gives: 'q' (113) becomes 'Q'
    // (81).
    case Kind::Key: open.keys += static_cast<char>(answer.key >= 'a' && answer.key <= 'z' ? answer.key - 32 : answer.key); break;
    case Kind::Text:
      open.typeText = answer.text;
      open.typePending = true;
      break;
    case Kind::Input: open.waitingForInput = true; break;
    case Kind::Wait:
      open.holding = true;
      open.holdUntil = clock_.NowMs() + answer.ms;
      break;
  }
}

void DialogHost::RenderFrame(Open& open) {
  ImGuiIO& io = ImGui::GetIO();
  const uint32_t now = clock_.NowMs();
  // ImGui needs a positive DeltaTime, so two frames in the same millisecond count 1 ms apart.
  io.DeltaTime = std::max(1u, now - lastFrameMs_) / 1000.0f;
  lastFrameMs_ = now;
  io.DisplaySize = ImVec2(static_cast<float>(open.width), static_cast<float>(open.height));
  DialogFrame frame(*this, open.depth);
  frame.opening_ = open.frames == 0;
  frame.keys_ = open.keys;
  // New characters (of the form's texts or of typed input) join the atlas; the frame is
  // built again so that no picture shows a missing glyph.
  for (int pass = 0; pass < 3; ++pass) {
    RebuildFontIfNeeded();
    const bool closedBefore = open.closed;
    BuildPass(open, frame);
    // Stops when no new characters came, or when the form closed in this build or before it, so a
    // closed form is never built again.
    if (!fontDirty_ || open.closed || closedBefore) break;
    // The repeat sees no new input.
    frame.keys_.clear();
    open.pressItem = -1;
    open.pressDefault = false;
    open.focusMove = 0;
    // A near-zero step, so the repeated build does not run ImGui's timers forward by a second
    // frame.
    io.DeltaTime = 0.001f;
  }
  if (!open.closed) {
    // A role no button took closes the form, as a runner naming a missing button would.
    if (!open.pressRole.empty() && !open.pressTaken) {
      open.closed = true;
      open.result = open.form.CloseResult();
      open.answer = "close";
    } else if (open.escape && !ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId)) {
      open.closed = true;
      open.result = open.form.CloseResult();
      open.answer = "close";
    }
  }
  if (!open.closed) {
    // A frame that draws what the window shows already leaves it as it stands: a form that
    // waits for the player costs next to nothing between the caret's blinks. A lost picture
    // or an expose brings the frame up whole.
    if (window_.TakePictureLost()) windowHoldsComposed_ = false;
    RecordDrawing(open, drawing_);
    // When the window already holds this form's composed picture at this size and the recorded
    // drawing equals the one last shown, nothing is composed or uploaded.
    const bool shown = !showEveryFrame_ && windowHoldsComposed_ && composedFrom_ == &open.backdrop &&
                       composedWidth_ == open.width && composedHeight_ == open.height && drawing_ == shownDrawing_;
    if (!shown) {
      int top = 0, bottom = 0;
      Compose(open.backdrop, open.width, open.height, top, bottom);
      Present(composed_, composedWidth_, composedHeight_, top, bottom);
      // The drawing just shown is kept for the next frame's comparison.
      shownDrawing_.swap(drawing_);
    }
  }
  // Work the form queued with After runs once the frame is shown.
  for (auto& work : frame.after_) work();
}

void DialogHost::RecordDrawing(const Open& open, std::string& out) const {
  // A byte image of what decides the picture: size, atlas builds, ImGui's vertices, indices and
  // commands, and each picture's pixels; two equal records over the same backdrop give the same
  // pixels.
  out.clear();
  const auto add = [&out](const void* bytes, size_t size) { out.append(static_cast<const char*>(bytes), size); };
  const auto addValue = [&add](const auto& value) { add(&value, sizeof value); };
  addValue(open.width);
  addValue(open.height);
  addValue(atlasBuilds_);
  const ImDrawData* data = ImGui::GetDrawData();
  const bool valid = data && data->Valid;
  addValue(valid);
  for (int n = 0; valid && n < data->CmdListsCount; ++n) {
    const ImDrawList* list = data->CmdLists[n];
    addValue(list->VtxBuffer.Size);
    add(list->VtxBuffer.Data, static_cast<size_t>(list->VtxBuffer.size_in_bytes()));
    addValue(list->IdxBuffer.Size);
    add(list->IdxBuffer.Data, static_cast<size_t>(list->IdxBuffer.size_in_bytes()));
    for (const ImDrawCmd& cmd : list->CmdBuffer) {
      addValue(cmd.ClipRect);
      addValue(cmd.TextureId);
      addValue(cmd.VtxOffset);
      addValue(cmd.IdxOffset);
      addValue(cmd.ElemCount);
      addValue(cmd.UserCallback);
    }
  }
  for (const Picture& picture : pictures_) {
    addValue(picture.width);
    addValue(picture.height);
    add(picture.pixels.data(), picture.pixels.size() * sizeof(uint32_t));
  }
}

bool DialogHost::BuildPass(Open& open, DialogFrame& frame) {
  ImGuiIO& io = ImGui::GetIO();
  frame.strings_.clear();
  // Pictures belong to one build; their texture ids are indices into this list.
  pictures_.clear();
  frame.focusables_ = 0;
  frame.labels_ = 0;
  frame.textFocused_ = false;
  open.focusIsButton.clear();
  if (open.focusMove != 0 && open.focusCount > 0) {
    // Steps and wraps: focus 2 of 3 items stepping +1 gives (2+1+3)%3 = 0; with no focus yet, Tab
    // gives (0+1+3)%3 = 1 and Shift+Tab gives 2.
    open.focus = ((open.focus < 0 ? 0 : open.focus) + open.focusMove + open.focusCount) % open.focusCount;
    open.focusMove = 0;
  }
  ImGui::NewFrame();
  open.form.Measure(frame);
  int clientWidth = 0, clientHeight = 0;
  open.form.ClientSize(clientWidth, clientHeight);
  // The client is kept between 16 and 4096 pixels each way.
  clientWidth = std::clamp(clientWidth, 16, 4096);
  clientHeight = std::clamp(clientHeight, 16, 4096);
  const float title = ImGui::GetFrameHeight();
  const float windowWidth = static_cast<float>(clientWidth), windowHeight = static_cast<float>(clientHeight) + title;
  if (frame.opening_) {
    // Centred only on the first frame and rounded down to whole pixels: a 400-wide window on a
    // 640-wide display sits at x 120.
    const float x = std::floor(std::max(0.0f, (io.DisplaySize.x - windowWidth) / 2));
    const float y = std::floor(std::max(0.0f, (io.DisplaySize.y - windowHeight) / 2));
    ImGui::SetNextWindowPos(ImVec2(x, y), ImGuiCond_Always);
    ImGui::SetNextWindowFocus();
  }
  ImGui::SetNextWindowSize(ImVec2(windowWidth, windowHeight), ImGuiCond_Always);
  // The part after ### fixes the window's id whatever the caption, and the depth keeps nested
  // forms' windows apart.
  const std::string name = std::string(frame.U(open.form.Caption())) + "###dialog" + std::to_string(open.depth);
  bool keepOpen = true;
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse |
                                 ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoScrollbar |
                                 ImGuiWindowFlags_NoScrollWithMouse;
  // The close box shows only for forms that have one; clicking it clears keepOpen.
  ImGui::Begin(name.c_str(), open.form.HasCloseBox() ? &keepOpen : nullptr, flags);
  ImGui::SetCursorPos(ImVec2(0, title));
  ImGui::BeginChild("##client", ImVec2(windowWidth, static_cast<float>(clientHeight)), false,
                    ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
  open.form.Build(frame);
  ImGui::EndChild();
  ImGui::End();
  ImGui::Render();
  open.focusCount = frame.focusables_;
  // No text field was editing in this build, so the window's text input is switched off.
  if (!frame.textFocused_) window_.SetTextInput(false, 0, 0, 0, 0);
  if (!keepOpen && !open.closed) {
    open.closed = true;
    open.result = open.form.CloseResult();
    open.answer = "close";
  }
  return true;
}

void DialogHost::Compose(const std::vector<uint32_t>& backdrop, int width, int height, int& top, int& bottom) {
  const ImDrawData* data = ImGui::GetDrawData();
  const bool valid = data && data->Valid;
  // The rows this frame draws on: those its vertices span.
  float low = static_cast<float>(height), high = 0;
  for (int n = 0; valid && n < data->CmdListsCount; ++n) {
    for (const ImDrawVert& v : data->CmdLists[n]->VtxBuffer) {
      low = std::min(low, v.pos.y);
      high = std::max(high, v.pos.y);
    }
  }
  // One row of margin on either side, clamped to the picture: vertices from y 40.5 to 300.2 give
  // rows 39 up to 302 (exclusive), and with no vertices the span is empty.
  const int drawnTop = std::clamp(static_cast<int>(std::floor(low)) - 1, 0, height);
  const int drawnBottom = std::clamp(static_cast<int>(std::ceil(high)) + 1, drawnTop, height);
  const size_t rowPixels = static_cast<size_t>(width);
  // Same backdrop and size as before: only the rows the last frame drew on are restored, and the
  // rows to upload are those of both frames together.
  if (composedFrom_ == &backdrop && width == composedWidth_ && height == composedHeight_ &&
      composed_.size() == rowPixels * static_cast<size_t>(height)) {
    // Only the rows the last frame drew on differ from the backdrop.
    std::copy(backdrop.begin() + static_cast<ptrdiff_t>(rowPixels * drawnTop_),
              backdrop.begin() + static_cast<ptrdiff_t>(rowPixels * drawnBottom_),
              composed_.begin() + static_cast<ptrdiff_t>(rowPixels * drawnTop_));
    top = std::min(drawnTop_, drawnTop);
    bottom = std::max(drawnBottom_, drawnBottom);
  } else {
    // Anything else starts over from the whole backdrop, and the whole picture is uploaded.
    composed_ = backdrop;
    top = 0;
    bottom = height;
  }
  composedFrom_ = &backdrop;
  drawnTop_ = drawnTop;
  drawnBottom_ = drawnBottom;
  composedWidth_ = width;
  composedHeight_ = height;
  // Without valid draw data the picture is just the backdrop.
  if (!valid) return;
  unsigned char* atlas = nullptr;
  int atlasWidth = 0, atlasHeight = 0;
  // The atlas in one byte of alpha per pixel.
  ImGui::GetIO().Fonts->GetTexDataAsAlpha8(&atlas, &atlasWidth, &atlasHeight);
  const platform::RasterTexture texture{atlas, atlasWidth, atlasHeight};
  const platform::RasterTarget target{composed_.data(), width, height, width};
  std::vector<platform::RasterVertex> vertices;
  std::vector<uint32_t> indices;
  for (int n = 0; n < data->CmdListsCount; ++n) {
    const ImDrawList* list = data->CmdLists[n];
    vertices.resize(static_cast<size_t>(list->VtxBuffer.Size));
    for (int i = 0; i < list->VtxBuffer.Size; ++i) {
      const ImDrawVert& v = list->VtxBuffer[i];
      vertices[static_cast<size_t>(i)] = {v.pos.x, v.pos.y, v.uv.x, v.uv.y, ToArgb(v.col)};
    }
    for (const ImDrawCmd& cmd : list->CmdBuffer) {
      // Commands without indices or with a callback draw nothing here.
      if (cmd.UserCallback || cmd.ElemCount == 0) continue;
      indices.resize(cmd.ElemCount);
      // VtxOffset is added so each index points into the whole list's converted vertices.
      for (unsigned int i = 0; i < cmd.ElemCount; ++i)
        indices[i] = static_cast<uint32_t>(list->IdxBuffer[static_cast<int>(cmd.IdxOffset + i)]) + cmd.VtxOffset;
      const platform::RasterRect clip{static_cast<int>(cmd.ClipRect.x), static_cast<int>(cmd.ClipRect.y),
                                      static_cast<int>(cmd.ClipRect.z), static_cast<int>(cmd.ClipRect.w)};
      const auto id = reinterpret_cast<intptr_t>(cmd.TextureId);
      // An id naming a picture of this build goes to DrawPicture, the atlas id draws with the
      // glyph texture, and any other id draws untextured.
      if (id >= kFirstPicture && static_cast<size_t>(id - kFirstPicture) < pictures_.size()) {
        DrawPicture(pictures_[static_cast<size_t>(id - kFirstPicture)], vertices, indices, clip);
        continue;
      }
      const bool font = cmd.TextureId == ImGui::GetIO().Fonts->TexID;
      rasterizer_->Draw(target, clip, vertices, indices, font ? texture : platform::RasterTexture{});
    }
  }
}

// A picture's quads (ImGui::Image makes one) filled by nearest sampling over the rectangle
// their corners span, blended by the picture's alpha.
void DialogHost::DrawPicture(const Picture& picture, const std::vector<platform::RasterVertex>& vertices,
                             const std::vector<uint32_t>& indices, const platform::RasterRect& clip) {
  // Each six indices, two triangles, make one quad.
  for (size_t q = 0; q + 6 <= indices.size(); q += 6) {
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f, u0 = 1, v0 = 1, u1 = 0, v1 = 0;
    for (size_t k = q; k < q + 6; ++k) {
      // An index outside the vertices stops drawing the rest of this command.
      if (indices[k] >= vertices.size()) return;
      const platform::RasterVertex& v = vertices[indices[k]];
      x0 = std::min(x0, v.x), y0 = std::min(y0, v.y), x1 = std::max(x1, v.x), y1 = std::max(y1, v.y);
      u0 = std::min(u0, v.u), v0 = std::min(v0, v.v), u1 = std::max(u1, v.u), v1 = std::max(v1, v.v);
    }
    // Quads with no width or height are skipped.
    if (!(x1 > x0) || !(y1 > y0)) continue;
    // The pixel bounds are the quad's rounded corners, inside both the clip and the picture.
    const int left = std::max({clip.left, 0, static_cast<int>(std::lround(x0))});
    const int top = std::max({clip.top, 0, static_cast<int>(std::lround(y0))});
    const int right = std::min({clip.right, composedWidth_, static_cast<int>(std::lround(x1))});
    const int bottom = std::min({clip.bottom, composedHeight_, static_cast<int>(std::lround(y1))});
    for (int y = top; y < bottom; ++y) {
      // Samples at pixel centres: a 60-high quad from y 100 with v 0..1 maps row 130 to v =
      // 30.5/60 ≈ 0.508, which is texel row 20 of a 40-high picture.
      const float v = v0 + (static_cast<float>(y) + 0.5f - y0) / (y1 - y0) * (v1 - v0);
      const int ty = std::clamp(static_cast<int>(v * static_cast<float>(picture.height)), 0, picture.height - 1);
      for (int x = left; x < right; ++x) {
        const float u = u0 + (static_cast<float>(x) + 0.5f - x0) / (x1 - x0) * (u1 - u0);
        const int tx = std::clamp(static_cast<int>(u * static_cast<float>(picture.width)), 0, picture.width - 1);
        const uint32_t p = picture.pixels[static_cast<size_t>(ty) * static_cast<size_t>(picture.width) +
                                          static_cast<size_t>(tx)];
        uint32_t& d = composed_[static_cast<size_t>(y) * static_cast<size_t>(composedWidth_) + static_cast<size_t>(x)];
        const uint32_t a = p >> 24;
        // Opaque texels replace the pixel and clear ones leave it; the rest blend each channel
        // with rounding: 200 over 100 at alpha 128 gives (25600 + 12700 + 127) / 255 = 150.
        if (a == 255) {
          d = p;
        } else if (a != 0) {
          // The destination keeps its own alpha.
          uint32_t out = d & 0xFF000000u;
          for (int shift = 0; shift < 24; shift += 8) {
            const uint32_t c = (((p >> shift) & 0xFF) * a + ((d >> shift) & 0xFF) * (255 - a) + 127) / 255;
            out |= c << shift;
          }
          d = out;
        }
      }
    }
  }
}

void DialogHost::Present(const std::vector<uint32_t>& pixels, int width, int height, int top, int bottom) {
  // If the window cannot take this size, nothing is uploaded or shown.
  if (!window_.SetPictureSize(width, height)) return;
  // Rows are uploaded in part only when the window holds composed_ and the range is sound;
  // otherwise the whole picture goes up.
  if (window_.TakePictureLost() || !windowHoldsComposed_ || &pixels != &composed_ || top < 0 || bottom < 0 ||
      bottom > height || top > bottom) {
    top = 0;
    bottom = height;
  }
  if (top < bottom) {
    window_.UploadRows(pixels.data() + static_cast<size_t>(top) * static_cast<size_t>(width), width, top, bottom);
  }
  // The window now shows the composed picture only when that was presented.
  windowHoldsComposed_ = &pixels == &composed_;
  window_.ShowPicture();
  // Frames actually uploaded and shown.
  ++framesShown_;
}

void DialogHost::ReleaseInput() {
  // For each key the game's input device counts as down but the host last saw as up, the device
  // gets a release; then a move to the pointer's last place.
  if (!input_) return;
  for (uint16_t key = 1; key < 256; ++key) {
    if (!input_->IsKeyDown(key) || down_[key]) continue;
    Event up;
    const bool button = key == vk::LButton || key == vk::RButton || key == vk::MButton || key == 5 || key == 6;
    up.kind = button ? EventKind::MouseUp : EventKind::KeyUp;
    up.key = key;
    up.x = pointerX_;
    up.y = pointerY_;
    input_->HandleEvent(up);
  }
  Event move;
  move.kind = EventKind::MouseMove;
  move.x = pointerX_;
  move.y = pointerY_;
  input_->HandleEvent(move);
}

// ---- DialogFrame

const char* DialogFrame::U(std::string_view cp932) {
  // Converts through a cache that is emptied whole at 4096 texts, notes the characters for the
  // atlas, and returns a copy kept in strings_, which BuildPass clears at the start of each build.
  std::unordered_map<std::string, std::string>& cache = host_.utf8Cache_;
  std::string key(cp932);
  auto it = cache.find(key);
  if (it == cache.end()) {
    if (cache.size() >= kMaxCachedTexts) cache.clear();
    it = cache.emplace(std::move(key), DialogHost::ToUtf8(cp932)).first;
  }
  host_.NoteText(it->second);
  strings_.push_back(it->second);
  return strings_.back().c_str();
}

// Cursor positions are relative to the current window, here the form's client child.
void DialogFrame::At(float x, float y) { ImGui::SetCursorPos(ImVec2(x, y)); }

namespace {

// A line as a span of the text's bytes, end exclusive.
struct TextLine {
  const char* begin;
  const char* end;
};

// The lines of UTF-8 text wrapped at `width` pixels, broken where ImGui's own wrapped text
// breaks them: at line feeds, and where a line is full (the blanks there, and one line feed
// after them, dropped).
std::vector<TextLine> WrapLines(const char* s, const char* end, float width) {
  const ImFont& font = *ImGui::GetFont();
  const float scale = ImGui::GetFontSize() / font.FontSize;
  std::vector<TextLine> lines;
  const char* begin = s;
  const char* eol = nullptr;
  while (s < end) {
    if (!eol) {
      // ImGui gives where a full line ends; characters are walked up to that point, and a line
      // feed on the way ends the line sooner.
      eol = font.CalcWordWrapPositionA(scale, s, end, width);
      if (eol == s) ++eol;  // not even one character fits: one all the same
    }
    if (s >= eol) {
      lines.push_back({begin, s});
      eol = nullptr;
      while (s < end && (*s == ' ' || *s == '\t')) ++s;
      // Blanks at a full line's end are dropped, and so is one line feed after them, so a line
      // that exactly fills the width makes no empty line.
      if (s < end && *s == '\n') ++s;
      begin = s;
      continue;
    }
    unsigned int c = static_cast<unsigned char>(*s);
    const char* at = s;
    if (c < 0x80) {
      ++s;
    } else {
      s += ImTextCharFromUtf8(&c, s, end);
      // A decoded zero ends the walk, leaving the rest as the last line.
      if (c == 0) break;
    }
    if (c == '\n') {
      lines.push_back({begin, at});
      begin = s;
    }
  }
  // Text after the last break is the last line; a text ending in a line feed makes no empty line
  // after it.
  if (begin < end) lines.push_back({begin, end});
  return lines;
}

// Draws the lines in sight from the cursor down, one line height apart, and takes their
// place as one item.
void DrawLines(const std::vector<TextLine>& lines, float width) {
  ImDrawList* draw = ImGui::GetWindowDrawList();
  const float size = ImGui::GetFontSize();
  const ImVec2 pos = ImGui::GetCursorScreenPos();
  const float top = std::floor(pos.y);
  const float seenTop = draw->GetClipRectMin().y, seenBottom = draw->GetClipRectMax().y;
  const ImU32 colour = ImGui::GetColorU32(ImGuiCol_Text);
  // A line's glyphs may reach a little past its height: one more line on either side.
  size_t i = seenTop > top ? static_cast<size_t>((seenTop - top) / size) : 0;
  i = i > 0 ? i - 1 : 0;
  for (; i < lines.size() && top + static_cast<float>(i) * size <= seenBottom + size; ++i)
    draw->AddText(ImGui::GetFont(), size, ImVec2(pos.x, top + static_cast<float>(i) * size), colour, lines[i].begin,
                  lines[i].end);
  // The Dummy takes the height of all lines, so a scrolling child knows its full content.
  ImGui::Dummy(ImVec2(width, static_cast<float>(lines.size()) * size));
}

}  // namespace

// Three cases: without a wrap width, one ImGui text; lines that fit the height, or any lines when
// no height is given, drawn in place; longer texts in a child with a scroll bar, wrapped again at
// the width left beside the bar.
void DialogFrame::Label(std::string_view cp932, float x, float y, float wrapWidth, float height) {
  const char* text = U(cp932);
  // Labels are numbered in build order, giving each scrolling label its own child id.
  const int label = labels_++;
  At(x, y);
  if (wrapWidth <= 0) {
    ImGui::TextUnformatted(text);
    return;
  }
  const char* end = text + strings_.back().size();
  std::vector<TextLine> lines = WrapLines(text, end, wrapWidth);
  if (height <= 0 || static_cast<float>(lines.size()) * ImGui::GetFontSize() <= height) {
    DrawLines(lines, wrapWidth);
    return;
  }
  // Too long for its place: it scrolls there.
  const std::string id = "##label" + std::to_string(label);
  // A form opens with its texts at their start (not where a form before it left its own).
  if (opening_) ImGui::SetNextWindowScroll(ImVec2(0, 0));
  // The narrower wrap width is at least one pixel.
  const float inner = std::max(1.0f, wrapWidth - ImGui::GetStyle().ScrollbarSize);
  lines = WrapLines(text, end, inner);
  // Its scroll bar, sized by the height given beforehand, is right from the first frame on
  // (ImGui would show it from the second).
  ImGui::SetNextWindowContentSize(ImVec2(0, static_cast<float>(lines.size()) * ImGui::GetFontSize()));
  ImGui::BeginChild(id.c_str(), ImVec2(wrapWidth, height), false, ImGuiWindowFlags_AlwaysVerticalScrollbar);
  DrawLines(lines, inner);
  ImGui::EndChild();
}

float DialogFrame::TextHeight(std::string_view cp932, float wrapWidth) {
  // The number of wrapped lines times the font size: 3 lines of a 12-pixel font give 36.
  const char* text = U(cp932);
  return static_cast<float>(WrapLines(text, text + strings_.back().size(), wrapWidth).size()) * ImGui::GetFontSize();
}

float DialogFrame::Growth(std::string_view cp932, float wrapWidth, float room, float clientHeight) {
  // How much the client must grow for the text beyond `room`, from 0 up to what the display leaves
  // beside the title and the client: 36 needed in room 24 grows 12.
  const float most = ImGui::GetIO().DisplaySize.y - ImGui::GetFrameHeight() - clientHeight;
  return std::clamp(TextHeight(cp932, wrapWidth) - room, 0.0f, std::max(most, 0.0f));
}

void DialogFrame::GroupBox(std::string_view caption, float x, float y, float width, float height) {
  // Edges in the separator colour, with the caption set into a gap in the top edge; the top edge
  // runs at half the font height, through the caption's middle.
  const char* text = U(caption);
  const ImVec2 origin = ImGui::GetWindowPos();
  const float font = ImGui::GetFontSize();
  const float top = origin.y + y + std::floor(font / 2);
  const ImVec2 textSize = ImGui::CalcTextSize(text);
  ImDrawList* draw = ImGui::GetWindowDrawList();
  const ImU32 edge = ImGui::GetColorU32(ImGuiCol_Separator);
  const float left = origin.x + x, right = origin.x + x + width, bottom = origin.y + y + height;
  // Without a caption the gap closes and the top edge is whole.
  const float gapStart = left + 6, gapEnd = textSize.x > 0 ? left + 10 + textSize.x : gapStart;
  draw->AddLine(ImVec2(left, top), ImVec2(gapStart, top), edge);
  draw->AddLine(ImVec2(gapEnd, top), ImVec2(right, top), edge);
  draw->AddLine(ImVec2(left, top), ImVec2(left, bottom), edge);
  draw->AddLine(ImVec2(right - 1, top), ImVec2(right - 1, bottom), edge);
  draw->AddLine(ImVec2(left, bottom - 1), ImVec2(right, bottom - 1), edge);
  if (textSize.x > 0) draw->AddText(ImVec2(left + 8, origin.y + y), ImGui::GetColorU32(ImGuiCol_Text), text);
}

bool DialogFrame::BeginList(const char* id, const char* preview) {
  // The forms' windows have no padding; a list without any would put its first and last
  // items under its frame and let the control below show through the last one.
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, kListPadding));
  // When this is true, the caller must close the list with ImGui::EndCombo.
  const bool open = ImGui::BeginCombo(id, preview);
  ImGui::PopStyleVar();
  return open;
}

void DialogFrame::Picture(const uint32_t* pixels, int width, int height, float x, float y) {
  // Missing or empty pixels, or a full picture list, draw nothing and take no room.
  if (!pixels || width <= 0 || height <= 0 || host_.pictures_.size() >= kMaxPictures) return;
  DialogHost::Picture& picture = host_.pictures_.emplace_back();
  picture.pixels.assign(pixels, pixels + static_cast<size_t>(width) * static_cast<size_t>(height));
  picture.width = width;
  picture.height = height;
  At(x, y);
  // The picture's texture id is 2 plus its index, which Compose sends to DrawPicture.
  const intptr_t id = kFirstPicture + static_cast<intptr_t>(host_.pictures_.size() - 1);
  ImGui::Image(reinterpret_cast<ImTextureID>(id), ImVec2(static_cast<float>(width), static_cast<float>(height)));
}

bool DialogFrame::FocusItem(bool focusOnOpen) {
  // Focusable items are numbered in build order; on the first frame the last item asking for focus
  // gets it, and a pending focusNext_ puts the focus on this item.
  DialogHost::Open& open = *host_.stack_.back();
  const int index = focusables_++;
  if (opening_ && focusOnOpen && open.frames == 0) open.focus = index;
  if (focusNext_) {
    // Asked again even where the host still counts the focus as here: the pointer may have
    // taken the keyboard from it meanwhile.
    open.focus = index;
    open.focusApplied = -1;
    focusNext_ = false;
  }
  return open.focus == index;
}

bool DialogFrame::Button(std::string_view caption, std::string_view role, float x, float y, float width, float height,
                         bool focusOnOpen) {
  // A press comes from the mouse, from Enter or Space on the focused button, from Enter for the
  // default role, or from a scripted role; any press also moves the focus here.
  DialogHost::Open& open = *host_.stack_.back();
  const int index = focusables_;
  const bool focused = FocusItem(focusOnOpen);
  open.focusIsButton.push_back(true);
  At(x, y);
  // The part after ## joins role and index, so buttons with the same caption stay separate items.
  std::string label = U(caption);
  label += "##";
  label.append(role);
  label += std::to_string(index);
  bool pressed = ImGui::Button(label.c_str(), ImVec2(width, height));
  if (ImGui::IsItemActivated()) open.focus = index;
  if (focused) {
    const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
    // The focus mark is drawn one pixel inside the button's edge.
    ImGui::GetWindowDrawList()->AddRect(ImVec2(min.x + 1, min.y + 1), ImVec2(max.x - 1, max.y - 1), kFocusColour);
  }
  if (open.pressItem == index) pressed = true;
  // Only the first default-role button built takes the Enter press.
  if (open.pressDefault && role == open.form.DefaultRole()) {
    open.pressDefault = false;
    pressed = true;
  }
  if (!open.pressRole.empty() && !open.pressTaken && role == open.pressRole) {
    open.pressTaken = true;
    pressed = true;
  }
  if (pressed) open.focus = index;
  return pressed;
}

bool DialogFrame::TextField(std::string_view id, std::string& utf8, float x, float y, float width, float height,
                            bool focusOnOpen, bool readOnly) {
  DialogHost::Open& open = *host_.stack_.back();
  const int index = focusables_;
  const bool focused = FocusItem(focusOnOpen);
  open.focusIsButton.push_back(false);
  std::string label = "##";
  label.append(id);
  const ImGuiID itemId = ImGui::GetID(label.c_str());
  bool changed = false;
  if (open.typePending) {
    // The runner types the whole text at once, as a paste would.
    open.typePending = false;
    if (ImGui::GetActiveID() == itemId) ImGui::ClearActiveID();
    utf8 = open.typeText.substr(0, DialogHost::kMaxFieldBytes);
    changed = true;
  }
  // Focus moved here: the field starts editing (once: a repeated request would select the
  // text typed meanwhile).
  if (!focused) {
    // Focus is elsewhere, so any edit of this field ends.
    if (ImGui::GetActiveID() == itemId) ImGui::ClearActiveID();
    if (open.focusApplied == index) open.focusApplied = -1;
  } else if (open.focusApplied != index) {
    open.focusApplied = index;
    if (ImGui::GetActiveID() != itemId) ImGui::SetKeyboardFocusHere();
  }
  At(x, y);
  ImGui::PushItemWidth(width);
  // Vertical padding centres the text in the given height: height 21 with a 12-pixel font gives
  // padding 4 (4.5 rounded down).
  const float padY = std::max(0.0f, (height - ImGui::GetFontSize()) / 2);
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(ImGui::GetStyle().FramePadding.x, std::floor(padY)));
  if (ImGui::InputText(label.c_str(), &utf8, readOnly ? ImGuiInputTextFlags_ReadOnly : 0)) changed = true;
  ImGui::PopStyleVar();
  ImGui::PopItemWidth();
  if (ImGui::IsItemActivated()) open.focus = index;
  if (ImGui::IsItemActive() && !readOnly) {
    textFocused_ = true;
    const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
    // The window's text input area is placed over the active field.
    host_.window_.SetTextInput(true, static_cast<int>(min.x), static_cast<int>(min.y), static_cast<int>(max.x - min.x),
                               static_cast<int>(max.y - min.y));
  }
  // Text beyond the limit is cut at a character boundary, and its characters are noted for the
  // next atlas build.
  TrimUtf8(utf8, DialogHost::kMaxFieldBytes);
  host_.NoteText(utf8);
  return changed;
}

bool DialogFrame::TextArea(std::string_view id, std::string& utf8, float x, float y, float width, float height,
                           bool readOnly) {
  // Like TextField, but over several lines: it never takes focus on opening, does not start
  // editing when focus reaches it, and takes scripted text only when it can be edited.
  DialogHost::Open& open = *host_.stack_.back();
  const int index = focusables_;
  const bool focused = FocusItem(false);
  open.focusIsButton.push_back(false);
  std::string label = "##";
  label.append(id);
  const ImGuiID itemId = ImGui::GetID(label.c_str());
  bool typed = false;
  if (open.typePending && !readOnly) {
    open.typePending = false;
    if (ImGui::GetActiveID() == itemId) ImGui::ClearActiveID();
    utf8 = open.typeText.substr(0, DialogHost::kMaxFieldBytes);
    typed = true;
  }
  if (!focused && ImGui::GetActiveID() == itemId) ImGui::ClearActiveID();
  At(x, y);
  const bool changed = ImGui::InputTextMultiline(label.c_str(), &utf8, ImVec2(width, height),
                                                 readOnly ? ImGuiInputTextFlags_ReadOnly : 0) ||
                       typed;
  if (ImGui::IsItemActivated()) open.focus = index;
  if (ImGui::IsItemActive() && !readOnly) {
    textFocused_ = true;
    const ImVec2 min = ImGui::GetItemRectMin();
    // The text input area spans the width at one line's height from the top.
    host_.window_.SetTextInput(true, static_cast<int>(min.x), static_cast<int>(min.y), static_cast<int>(width),
                               static_cast<int>(ImGui::GetFontSize()));
  }
  TrimUtf8(utf8, DialogHost::kMaxFieldBytes);
  host_.NoteText(utf8);
  return changed;
}

void DialogFrame::Close(int result, std::string_view answer) {
  // The first close wins; later calls, including those after the host has closed the form, change
  // nothing.
  DialogHost::Open& open = *host_.stack_.back();
  if (open.closed) return;
  open.closed = true;
  open.result = result;
  open.answer = std::string(answer);
}

// Queued work runs at the end of RenderFrame, after the frame has been shown.
void DialogFrame::After(std::function<void()> work) { after_.push_back(std::move(work)); }

}  // namespace kel
