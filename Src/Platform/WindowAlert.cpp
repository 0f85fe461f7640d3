// SPDX-License-Identifier: GPL-3.0-or-later
#include "Platform/WindowAlert.h"

#include <algorithm>
#include <memory>
#include <mutex>

#include "Platform/EventLoop.h"
#include "Platform/FontFile.h"
#include "Platform/Fonts.h"
#include "Platform/Files.h"
#include "Platform/Paths.h"
#include "Platform/Trace.h"
#include "Platform/VirtualKeys.h"

namespace platform {
namespace {

// The display's static colours (PaletteDevice.h): whatever palette the lab
// has realised, these indexes show these colours.
constexpr uint8_t kInk = 0;          // black
constexpr uint8_t kFrame = 4;        // dark blue
constexpr uint8_t kButtonFace = 7;   // light grey
constexpr uint8_t kTitleInk = 255;   // white
constexpr uint8_t kPaper = 246;      // cream
constexpr uint8_t kShadow = 248;     // dark grey
constexpr uint8_t kLight = 255;      // white
constexpr uint8_t kFocusFace = 251;  // yellow: the button Enter presses

constexpr int kBorder = 3;
constexpr int kTitleHeight = 24;
constexpr int kPadding = 16;
constexpr int kShadowOffset = 5;
constexpr int kButtonWidth = 88;
constexpr int kButtonHeight = 28;
constexpr int kButtonGap = 12;
constexpr int kMinTextWidth = 240;
constexpr int kMaxBoxWidth = 600;
// How long the alert sleeps when nothing happens: it answers at once to an
// event, and wakes this often to see a quit asked for meanwhile.
constexpr uint32_t kIdleWaitMs = 50;

struct FontSource {
    std::mutex lock;
    const uint8_t* data = nullptr;
    size_t size = 0;
    bool tried = false;
    std::shared_ptr<const FontFileData> parsed;
};

FontSource& Source()
{
    static FontSource source;
    return source;
}

// The face alerts draw with: the "System" face of the linked-in copy, else
// of SYSTEM.FON in the resource folder; null without either.
const FontFace* AlertFace(std::shared_ptr<const FontFileData>& keep)
{
    FontSource& s = Source();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!s.tried) {
        s.tried = true;
        std::optional<FontFileData> data;
        std::string why;
        if (s.data)
            data = ParseFontFile(s.data, s.size, &why);
        if (!data) {
            std::filesystem::path file = DefaultResourceFolder() / kSystemFontFile;
            if (auto found = FindFileNoCase(DefaultResourceFolder(), kSystemFontFile))
                file = *found;
            if (auto bytes = ReadWholeFile(file, kMaxFontFileSize))
                data = ParseFontFile(bytes->data(), bytes->size(), &why);
        }
        if (data && !data->faces.empty())
            s.parsed = std::make_shared<const FontFileData>(std::move(*data));
        else
            Trace("No font for alerts in the window (%s)\n", why.empty() ? "no font file" : why.c_str());
    }
    keep = s.parsed;
    if (!keep)
        return nullptr;
    for (const FontFace& face : keep->faces)
        if (EqualsNoCase(face.name, kDefaultFontFace))
            return &face;
    return &keep->faces.front();
}

int TextWidth(const FontFace& face, const std::string& text)
{
    int w = 0;
    for (char c : text)
        w += face.GlyphFor(static_cast<uint8_t>(c)).advance;
    return w;
}

// Breaks the text into lines no wider than `width`: at its own line breaks,
// then between words, and inside a word (a long file name) only where it
// does not fit a line by itself.
std::vector<std::string> Wrap(const FontFace& face, const std::string& text, int width)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string paragraph = text.substr(start, end - start);
        if (!paragraph.empty() && paragraph.back() == '\r')
            paragraph.pop_back();
        std::string line;
        size_t i = 0;
        while (i < paragraph.size()) {
            size_t wordEnd = paragraph.find(' ', i);
            if (wordEnd == std::string::npos)
                wordEnd = paragraph.size();
            std::string word = paragraph.substr(i, wordEnd - i);
            std::string joined = line.empty() ? word : line + " " + word;
            if (TextWidth(face, joined) <= width) {
                line = std::move(joined);
            } else {
                if (!line.empty())
                    lines.push_back(line);
                line.clear();
                // A word wider than a line is cut where the line is full.
                while (TextWidth(face, word) > width) {
                    size_t fit = 1;
                    while (fit < word.size() && TextWidth(face, word.substr(0, fit + 1)) <= width)
                        ++fit;
                    lines.push_back(word.substr(0, fit));
                    word.erase(0, fit);
                }
                line = word;
            }
            i = wordEnd + 1;
        }
        lines.push_back(line);
        start = end + 1;
    }
    // The texts end with a line break now and then; no empty last lines.
    while (lines.size() > 1 && lines.back().empty())
        lines.pop_back();
    return lines;
}

class Canvas {
public:
    explicit Canvas(Window& w) : mPixels(w.Pixels()), mWidth(w.Width()), mHeight(w.Height()) {}

    void Fill(int x, int y, int w, int h, uint8_t colour)
    {
        const int x0 = std::max(x, 0), y0 = std::max(y, 0);
        const int x1 = std::min(x + w, mWidth), y1 = std::min(y + h, mHeight);
        for (int yy = y0; yy < y1; ++yy)
            std::fill(mPixels + static_cast<size_t>(yy) * mWidth + x0, mPixels + static_cast<size_t>(yy) * mWidth + x1,
                      colour);
    }
    void Fill(const ScreenRect& r, uint8_t colour) { Fill(r.x, r.y, r.w, r.h, colour); }
    void Outline(const ScreenRect& r, int thickness, uint8_t colour)
    {
        Fill(r.x, r.y, r.w, thickness, colour);
        Fill(r.x, r.y + r.h - thickness, r.w, thickness, colour);
        Fill(r.x, r.y, thickness, r.h, colour);
        Fill(r.x + r.w - thickness, r.y, thickness, r.h, colour);
    }
    void Text(const FontFace& face, int x, int y, const std::string& text, uint8_t colour)
    {
        for (char c : text) {
            const FontGlyph& g = face.GlyphFor(static_cast<uint8_t>(c));
            for (int gy = 0; gy < g.height; ++gy)
                for (int gx = 0; gx < g.width; ++gx)
                    if (g.Ink(gx, gy))
                        Put(x + g.left + gx, y + g.top + gy, colour);
            x += g.advance;
        }
    }

private:
    void Put(int x, int y, uint8_t colour)
    {
        if (x >= 0 && y >= 0 && x < mWidth && y < mHeight)
            mPixels[static_cast<size_t>(y) * mWidth + x] = colour;
    }
    uint8_t* mPixels;
    int mWidth;
    int mHeight;
};

void DrawButton(Canvas& c, const FontFace& face, const ScreenRect& r, const std::string& label, bool focus,
                bool pressed)
{
    c.Fill(r, kInk);
    const ScreenRect inner{r.x + 1, r.y + 1, r.w - 2, r.h - 2};
    c.Fill(inner, focus ? kFocusFace : kButtonFace);
    // Raised, or pressed in.
    const uint8_t topLeft = pressed ? kShadow : kLight;
    const uint8_t bottomRight = pressed ? kLight : kShadow;
    c.Fill(inner.x, inner.y, inner.w, 2, topLeft);
    c.Fill(inner.x, inner.y, 2, inner.h, topLeft);
    c.Fill(inner.x, inner.y + inner.h - 2, inner.w, 2, bottomRight);
    c.Fill(inner.x + inner.w - 2, inner.y, 2, inner.h, bottomRight);
    if (focus)
        c.Outline(ScreenRect{r.x - 2, r.y - 2, r.w + 4, r.h + 4}, 1, kFrame);
    const int shift = pressed ? 1 : 0;
    const int tx = r.x + (r.w - TextWidth(face, label)) / 2 + shift;
    const int ty = r.y + (r.h - face.Height()) / 2 + shift;
    c.Text(face, tx, ty, label, kInk);
}

void Draw(Window& window, const FontFace& face, const AlertLayout& l, const std::string& caption,
          const std::vector<AlertChoice>& choices, int focus, int pressed)
{
    Canvas c(window);
    c.Fill(l.box.x + kShadowOffset, l.box.y + kShadowOffset, l.box.w, l.box.h, kShadow);
    c.Fill(l.box, kFrame);
    c.Fill(l.box.x + kBorder, l.box.y + kBorder + kTitleHeight, l.box.w - 2 * kBorder,
           l.box.h - 2 * kBorder - kTitleHeight, kPaper);
    std::string title = caption;
    while (!title.empty() && TextWidth(face, title) > l.titleBar.w - kPadding)
        title.pop_back();
    c.Text(face, l.titleBar.x + kPadding / 2, l.titleBar.y + (l.titleBar.h - face.Height()) / 2, title, kTitleInk);
    for (size_t i = 0; i < l.lines.size(); ++i)
        c.Text(face, l.textLeft, l.textTop + static_cast<int>(i) * l.lineHeight, l.lines[i], kInk);
    for (size_t i = 0; i < choices.size() && i < l.buttons.size(); ++i)
        DrawButton(c, face, l.buttons[i], choices[i].label, static_cast<int>(i) == focus,
                   static_cast<int>(i) == pressed);
}

int HitButton(const AlertLayout& l, int x, int y)
{
    for (size_t i = 0; i < l.buttons.size(); ++i) {
        const ScreenRect& b = l.buttons[i];
        if (x >= b.x && y >= b.y && x < b.x + b.w && y < b.y + b.h)
            return static_cast<int>(i);
    }
    return -1;
}

int FindAnswer(const std::vector<AlertChoice>& choices, MessageAnswer answer)
{
    for (size_t i = 0; i < choices.size(); ++i)
        if (choices[i].answer == answer)
            return static_cast<int>(i);
    return -1;
}

int LetterChoice(const std::vector<AlertChoice>& choices, int key)
{
    for (size_t i = 0; i < choices.size(); ++i) {
        const std::string& label = choices[i].label;
        if (!label.empty() && (label[0] & ~0x20) == key)
            return static_cast<int>(i);
    }
    return -1;
}

AlertObserver& Observer()
{
    static AlertObserver observer;
    return observer;
}

// The window the alert shows in: the program's own, or (a start that fails
// before the main window is made) one made for the alert alone and kept in
// `own`. Null when there is a screen but the window system refused it, or
// no window can be made.
Window* WindowForAlert(const MessageRequest& request, std::unique_ptr<Window>& own)
{
    Window* window = Window::Main();
    if (window && window->IsOpen())
        return window;
    if (window)
        return nullptr; // the screen exists, the window system refused it
    own = std::make_unique<Window>();
    if (!own->Create(request.caption.empty() ? std::string("Zaravi") : request.caption))
        return nullptr;
    return own.get();
}

// An alert while it waits for its answer: which button has the focus and
// which is held down, what was chosen, and the events kept for the lab.
struct AlertRun {
    AlertRun(const std::vector<AlertChoice>& c, int defaultIndex)
        : choices(c), focus(std::clamp(defaultIndex, 0, static_cast<int>(c.size()) - 1)), escape(EscapeChoice(c))
    {
    }

    // Takes the queued events until one answers the alert or closes it.
    void TakeEvents(Window& window, const AlertLayout& layout)
    {
        Event e;
        while (chosen < 0 && !closed && TakeEvent(e))
            Take(window, layout, e);
    }

    void Take(Window& window, const AlertLayout& layout, const Event& e)
    {
        switch (e.kind) {
        case EventKind::Close:
        case EventKind::Quit:
            keptEvents.push_back(e);
            closed = true;
            break;
        case EventKind::KeyDown:
        case EventKind::SysKeyDown: TakeKey(e); break;
        case EventKind::LButtonDown:
        case EventKind::LButtonDoubleClick:
        case EventKind::LButtonUp: TakeClick(layout, e); break;
        case EventKind::Paint:
            // Drawn again now; the lab behind gets its paint afterwards
            // (its first one starts it).
            window.Exposed();
            redraw = true;
            if (!paintKept) {
                keptEvents.push_back(e);
                paintKept = true;
            }
            break;
        case EventKind::Activate:
        case EventKind::Deactivate:
        case EventKind::Timer: keptEvents.push_back(e); break;
        default:
            // Keys let go, moves, the right button: the lab behind does
            // not get them.
            break;
        }
    }

    // Enter and Space choose the focused button, Escape the escape one; Tab
    // and the arrows move the focus; a letter chooses the button it begins.
    void TakeKey(const Event& e)
    {
        if (e.key == kVkReturn || e.key == kVkSpace) {
            chosen = focus;
        } else if (e.key == kVkEscape) {
            chosen = escape;
        } else if (e.key == kVkTab || e.key == kVkLeft || e.key == kVkRight || e.key == kVkUp || e.key == kVkDown) {
            const bool back = e.key == kVkLeft || e.key == kVkUp || (e.key == kVkTab && e.shift);
            const int n = static_cast<int>(choices.size());
            focus = (focus + (back ? n - 1 : 1)) % n;
            redraw = true;
        } else if (!e.control && !e.alt && e.key >= 'A' && e.key <= 'Z') {
            chosen = LetterChoice(choices, e.key);
        }
    }

    // A button is chosen by pressing and letting go on it.
    void TakeClick(const AlertLayout& layout, const Event& e)
    {
        if (e.kind != EventKind::LButtonUp) {
            if (!e.outsideView) {
                pressed = HitButton(layout, e.x, e.y);
                if (pressed >= 0)
                    focus = pressed;
                redraw = true;
            }
        } else if (pressed >= 0) {
            if (!e.outsideView && HitButton(layout, e.x, e.y) == pressed)
                chosen = pressed;
            pressed = -1;
            redraw = true;
        }
    }

    const std::vector<AlertChoice>& choices;
    int focus;
    const int escape;
    int pressed = -1;
    int chosen = -1;
    bool closed = false;
    bool redraw = true;
    std::vector<Event> keptEvents;
    bool paintKept = false;
};

// Draws the alert as it is now over the screen and puts it on the display.
void ShowAlert(Window& window, const FontFace& face, const AlertLayout& layout, const std::string& caption,
               const std::vector<AlertChoice>& choices, const AlertRun& run)
{
    Draw(window, face, layout, caption, choices, run.focus, run.pressed);
    window.Present();
    if (Observer())
        Observer()(layout);
}

// The screen as it was before the alert, and the events kept for the lab
// queued again.
void PutBackWhatWasBehind(Window& window, const std::vector<uint8_t>& behind, const std::vector<Event>& kept)
{
    std::copy(behind.begin(), behind.end(), window.Pixels());
    window.Exposed();
    window.Present();
    for (const Event& e : kept)
        PostEvent(e);
}

} // namespace

int EscapeChoice(const std::vector<AlertChoice>& choices)
{
    if (int i = FindAnswer(choices, MessageAnswer::Cancel); i >= 0)
        return i;
    if (int i = FindAnswer(choices, MessageAnswer::No); i >= 0)
        return i;
    return choices.size() == 1 ? 0 : -1;
}

void SetAlertFontData(const uint8_t* data, size_t size)
{
    FontSource& s = Source();
    std::lock_guard<std::mutex> guard(s.lock);
    s.data = data;
    s.size = data ? size : 0;
    s.tried = false;
    s.parsed.reset();
}

bool HasAlertFont()
{
    std::shared_ptr<const FontFileData> keep;
    return AlertFace(keep) != nullptr;
}

AlertLayout LayOutAlert(const std::string& caption, const std::string& text, const std::vector<AlertChoice>& choices,
                        int width, int height)
{
    AlertLayout l;
    std::shared_ptr<const FontFileData> keep;
    const FontFace* face = AlertFace(keep);
    if (!face)
        return l;
    const int count = static_cast<int>(choices.size());
    const int buttonsWidth = count * kButtonWidth + std::max(count - 1, 0) * kButtonGap;
    const int maxText = std::min(kMaxBoxWidth, width - 2 * kShadowOffset) - 2 * (kBorder + kPadding);
    l.lines = Wrap(*face, text, maxText);
    int textWidth = std::max(kMinTextWidth, buttonsWidth);
    // The caption fits the title bar too (a long one is cut when drawn).
    textWidth = std::max(textWidth, TextWidth(*face, caption));
    for (const std::string& line : l.lines)
        textWidth = std::max(textWidth, TextWidth(*face, line));
    textWidth = std::min(textWidth, maxText);
    l.lineHeight = face->Height() + 2;
    const int fixed = 2 * kBorder + kTitleHeight + 3 * kPadding + kButtonHeight;
    // A text longer than the screen shows what fits.
    const int room = std::max((height - 2 * kShadowOffset - fixed) / l.lineHeight, 1);
    if (static_cast<int>(l.lines.size()) > room)
        l.lines.resize(static_cast<size_t>(room));
    const int textHeight = static_cast<int>(l.lines.size()) * l.lineHeight;
    l.box.w = textWidth + 2 * (kBorder + kPadding);
    l.box.h = fixed + textHeight;
    l.box.x = (width - l.box.w) / 2;
    l.box.y = (height - l.box.h) / 2;
    l.titleBar = ScreenRect{l.box.x + kBorder, l.box.y + kBorder, l.box.w - 2 * kBorder, kTitleHeight};
    l.textLeft = l.box.x + kBorder + kPadding;
    l.textTop = l.titleBar.y + kTitleHeight + kPadding;
    // The buttons in a row at the foot, centred.
    int x = l.box.x + (l.box.w - buttonsWidth) / 2;
    const int y = l.textTop + textHeight + kPadding;
    for (int i = 0; i < count; ++i) {
        l.buttons.push_back(ScreenRect{x, y, kButtonWidth, kButtonHeight});
        x += kButtonWidth + kButtonGap;
    }
    return l;
}

std::optional<MessageAnswer> RunWindowAlert(const MessageRequest& request, const std::vector<AlertChoice>& choices,
                                            int defaultIndex)
{
    if (choices.empty())
        return std::nullopt;
    std::shared_ptr<const FontFileData> keep;
    const FontFace* face = AlertFace(keep);
    if (!face)
        return std::nullopt;
    std::unique_ptr<Window> own;
    Window* window = WindowForAlert(request, own);
    if (!window)
        return std::nullopt;
    const AlertLayout layout = LayOutAlert(request.caption, request.text, choices, window->Width(), window->Height());
    if (layout.buttons.size() != choices.size())
        return std::nullopt;
    const std::vector<uint8_t> behind(window->Pixels(), window->Pixels() + static_cast<size_t>(window->Width()) *
                                                                               static_cast<size_t>(window->Height()));
    window->Show();

    AlertRun run(choices, defaultIndex);
    const bool quitAtStart = IsQuitPending();
    for (;;) {
        if (run.redraw) {
            ShowAlert(*window, *face, layout, request.caption, choices, run);
            run.redraw = false;
        }
        PumpEvents();
        run.TakeEvents(*window, layout);
        if (run.chosen >= 0)
            break;
        if (run.closed || (!quitAtStart && IsQuitPending())) {
            run.chosen = run.escape >= 0 ? run.escape : run.focus;
            break;
        }
        WaitForEvents(kIdleWaitMs);
    }
    PutBackWhatWasBehind(*window, behind, run.keptEvents);
    return choices[static_cast<size_t>(run.chosen)].answer;
}

AlertObserver SetAlertObserver(AlertObserver observer)
{
    AlertObserver old = std::move(Observer());
    Observer() = std::move(observer);
    return old;
}

} // namespace platform
