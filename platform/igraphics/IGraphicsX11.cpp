#include "IGraphicsX11.h"

#include "IGraphics.h"

#include <Win.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdlib>
#include <cmath>
#include <mutex>
#include <utility>
#include <vector>

// Xlib last: its macros (None, Bool, Status, True, False) would collide with
// names in the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace iplug::igraphics {
namespace {

// --- X errors ----------------------------------------------------------------
// Xlib's default error handler ends the process. A request on a window that
// the server has just destroyed with its parent (the host closed its window
// first) is a normal event for a child window, so errors on our own
// connections are recorded and dropped; errors on any other connection of the
// process go on to the handler that was installed before ours. A broken
// connection (the server went away) is the same: Xlib's default handler for
// it ends the process, so on our own connections the loss is only noted (by
// the connection's exit handler, see Impl::OnConnectionLost), and on any other
// it goes to the handler before ours. The handlers are in place only while an
// editor window is open, so none of this library's code stays installed in
// Xlib once the host may unload it.

struct ErrorTrap
{
  std::mutex mMutex;
  std::vector<std::pair<Display*, int>> mDisplays;  // our connections and their last error code
  XErrorHandler mPrevious = nullptr;
  XIOErrorHandler mPreviousIO = nullptr;
};

ErrorTrap& Errors()
{
  static ErrorTrap trap;
  return trap;
}

int OnXError(Display* dpy, XErrorEvent* ev)
{
  ErrorTrap& trap = Errors();
  XErrorHandler previous;
  {
    std::lock_guard<std::mutex> lock(trap.mMutex);
    for (auto& [d, code] : trap.mDisplays)
      if (d == dpy)
      {
        code = ev->error_code;
        return 0;
      }
    previous = trap.mPrevious;
  }
  return previous ? previous(dpy, ev) : 0;
}

int OnXIOError(Display* dpy)
{
  ErrorTrap& trap = Errors();
  XIOErrorHandler previous;
  {
    std::lock_guard<std::mutex> lock(trap.mMutex);
    for (const auto& e : trap.mDisplays)
      if (e.first == dpy)
        return 0;  // Xlib goes on to the connection's exit handler
    previous = trap.mPreviousIO;
  }
  return previous ? previous(dpy) : 0;
}

void TrapErrors(Display* dpy)
{
  ErrorTrap& trap = Errors();
  std::lock_guard<std::mutex> lock(trap.mMutex);
  if (trap.mDisplays.empty())
  {
    trap.mPrevious = XSetErrorHandler(&OnXError);
    trap.mPreviousIO = XSetIOErrorHandler(&OnXIOError);
  }
  trap.mDisplays.emplace_back(dpy, Success);
}

void UntrapErrors(Display* dpy)
{
  ErrorTrap& trap = Errors();
  std::lock_guard<std::mutex> lock(trap.mMutex);
  std::erase_if(trap.mDisplays, [dpy](const auto& e) { return e.first == dpy; });
  if (!trap.mDisplays.empty())
    return;
  // Hand back the earlier handlers, unless someone installed others after ours.
  const XErrorHandler current = XSetErrorHandler(trap.mPrevious);
  if (current != &OnXError)
    XSetErrorHandler(current);
  const XIOErrorHandler currentIO = XSetIOErrorHandler(trap.mPreviousIO);
  if (currentIO != &OnXIOError)
    XSetIOErrorHandler(currentIO);
  trap.mPrevious = nullptr;
  trap.mPreviousIO = nullptr;
}

// The last error recorded on dpy since the previous call, after a round trip.
int TakeError(Display* dpy)
{
  XSync(dpy, False);
  ErrorTrap& trap = Errors();
  std::lock_guard<std::mutex> lock(trap.mMutex);
  for (auto& [d, code] : trap.mDisplays)
    if (d == dpy)
      return std::exchange(code, Success);
  return Success;
}

// --- keys ------------------------------------------------------------------------

// The key a key symbol stands for, kVK_NONE for a key that types text (or nothing).
int VirtualKey(KeySym ks)
{
  switch (ks)
  {
  case XK_Return:
  case XK_KP_Enter: return kVK_RETURN;
  case XK_Escape: return kVK_ESCAPE;
  case XK_BackSpace: return kVK_BACK;
  case XK_Tab:
  case XK_ISO_Left_Tab: return kVK_TAB;
  case XK_Delete:
  case XK_KP_Delete: return kVK_DELETE;
  case XK_Left:
  case XK_KP_Left: return kVK_LEFT;
  case XK_Right:
  case XK_KP_Right: return kVK_RIGHT;
  case XK_Up:
  case XK_KP_Up: return kVK_UP;
  case XK_Down:
  case XK_KP_Down: return kVK_DOWN;
  case XK_Home:
  case XK_KP_Home: return kVK_HOME;
  case XK_End:
  case XK_KP_End: return kVK_END;
  default: return kVK_NONE;
  }
}

// Latin-1 bytes (what XLookupString gives) as UTF-8.
std::string Latin1ToUtf8(const char* bytes, int n)
{
  std::string out;
  for (int i = 0; i < n; ++i)
    AppendUtf8(out, static_cast<unsigned char>(bytes[i]));
  return out;
}

// --- pixel format ------------------------------------------------------------

// One 8-bit channel placed into a visual's channel mask.
struct Channel
{
  int shift = 0;  // position of the mask's lowest bit
  int bits = 8;   // width of the mask, 1..8 used

  explicit Channel(unsigned long mask = 0xff)
  {
    if (!mask)
      return;
    shift = std::countr_zero(mask);
    bits = std::min(8, std::popcount(mask));
  }
  unsigned long Place(uint8_t v) const { return static_cast<unsigned long>(v >> (8 - bits)) << shift; }
};

} // namespace

int IGraphicsX11Window::RefreshIntervalMs(int fps)
{
  const int ms = static_cast<int>(std::lround(1000.0 / std::max(1, fps)));
  return ms < 20 ? 15 : ms;
}

struct IGraphicsX11Window::Impl
{
  using Clock = std::chrono::steady_clock;

  IGraphics& mGraphics;
  Display* mDisplay = nullptr;
  Window mWindow = 0;
  Visual* mVisual = nullptr;
  int mDepth = 0;
  GC mGC = nullptr;
  Cursor mBlankCursor = 0;
  Channel mRed, mGreen, mBlue;

  XImage* mImage = nullptr;
  std::vector<uint32_t> mImageData;  // owned here, not by Xlib
  bool mImageCurrent = false;        // the image holds the last drawn frame

  // Keyboard: the input method turns key presses into text as the locale
  // types it (UTF-8); without one, XLookupString's Latin-1 serves.
  XIM mIM = nullptr;
  XIC mIC = nullptr;
  // The window asks for the keyboard while the context's text-entry box is
  // open and hands it back to whoever had it when the box closes.
  bool mEntryOpen = false;
  bool mFocusTaken = false;   // we moved the focus here for the box
  bool mFocusSeen = false;    // the focus arrived since then
  Window mPrevFocus = 0;      // focus before the box opened (a window, PointerRoot or None)
  int mPrevRevert = RevertToParent;

  int mWindowW = 0, mWindowH = 0;  // pixels, as last asked of the server
  bool mAlive = false;
  // The connection broke (the server went away): nothing is sent on it any
  // more, and the window leaves the message loop.
  bool mConnectionLost = false;
  bool mCursorHidden = false;
  int mFramesDrawn = 0;

  UINT_PTR mTimer = 0;
  UINT_PTR mSource = 0;
  Clock::time_point mLastTick;

  // The pointer, in window pixels.
  unsigned mPressedButton = 0;  // button that holds the capture; 0 when none
  int mLastX = 0, mLastY = 0;
  Time mLastClickTime = 0;
  int mLastClickX = 0, mLastClickY = 0;
  bool mLastClickArmed = false;  // the previous left press may start a double-click

  explicit Impl(IGraphics& g) : mGraphics(g) {}

  ~Impl()
  {
    if (mTimer)
      KillTimer(mTimer);
    if (mSource)
      RemoveEventSource(mSource);
    if (!mDisplay)
      return;
    // After a lost connection only the client side is freed: Xlib sends
    // nothing more on it, and the server and the window are gone.
    if (mEntryOpen && !mConnectionLost)
      GiveBackFocus();
    if (mIC)
      XDestroyIC(mIC);
    if (mIM)
      XCloseIM(mIM);
    DestroyImage();
    if (mBlankCursor)
      XFreeCursor(mDisplay, mBlankCursor);
    if (mGC)
      XFreeGC(mDisplay, mGC);
    if (mWindow && mAlive && !mConnectionLost)
      XDestroyWindow(mDisplay, mWindow);
    XCloseDisplay(mDisplay);  // errors raised while it syncs are still ours to drop
    UntrapErrors(mDisplay);
  }

  bool Open(Window parent, std::string& error)
  {
    mDisplay = XOpenDisplay(nullptr);
    if (!mDisplay)
    {
      error = "cannot open the X display (DISPLAY is not set or the server does not answer)";
      return false;
    }
    // Xlib ends the process when a connection breaks unless the connection
    // has an exit handler of its own that returns.
    XSetIOErrorExitHandler(mDisplay, &Impl::OnConnectionLost, this);
    TrapErrors(mDisplay);

    XWindowAttributes parentAttr{};
    if (!XGetWindowAttributes(mDisplay, parent, &parentAttr) || TakeError(mDisplay) != Success || mConnectionLost)
    {
      error = mConnectionLost ? "lost the connection to the X display" : "the parent is not a window on this display";
      return false;
    }
    mVisual = parentAttr.visual;
    mDepth = parentAttr.depth;
    if (!mVisual || mVisual->c_class != TrueColor)
    {
      error = "the parent window's visual is not true colour";
      return false;
    }
    mRed = Channel(mVisual->red_mask);
    mGreen = Channel(mVisual->green_mask);
    mBlue = Channel(mVisual->blue_mask);

    const ISoftwareCanvas& canvas = mGraphics.GetCanvas();
    mWindowW = std::max(1, canvas.WidthPx());
    mWindowH = std::max(1, canvas.HeightPx());
    XSetWindowAttributes attr{};
    attr.background_pixmap = None;  // no clearing before each exposure: the frame covers the window
    attr.event_mask = ExposureMask | StructureNotifyMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                      EnterWindowMask | LeaveWindowMask | KeyPressMask | FocusChangeMask;
    mWindow = XCreateWindow(mDisplay, parent, 0, 0, static_cast<unsigned>(mWindowW), static_cast<unsigned>(mWindowH),
                            0, CopyFromParent, InputOutput, CopyFromParent, CWBackPixmap | CWEventMask, &attr);
    if (!mWindow || TakeError(mDisplay) != Success)
    {
      mWindow = 0;
      error = "cannot create the editor window";
      return false;
    }
    mAlive = true;
    mGC = XCreateGC(mDisplay, mWindow, 0, nullptr);
    OpenInputMethod(attr.event_mask);

    // A cursor of one transparent pixel, shown while a control hides the cursor.
    static const char kEmpty[1] = {0};
    const Pixmap empty = XCreateBitmapFromData(mDisplay, mWindow, kEmpty, 1, 1);
    XColor black{};
    mBlankCursor = XCreatePixmapCursor(mDisplay, empty, empty, &black, &black, 0, 0);
    XFreePixmap(mDisplay, empty);

    XMapWindow(mDisplay, mWindow);
    if (TakeError(mDisplay) != Success || mConnectionLost)
    {
      error = mConnectionLost ? "lost the connection to the X display" : "cannot show the editor window";
      return false;
    }

    mSource = AddEventSource(ConnectionNumber(mDisplay), &Impl::OnReadable, this);
    mTimer = SetTimer(static_cast<unsigned>(RefreshIntervalMs(mGraphics.FPS())), &Impl::OnRefresh, this);
    if (!mSource || !mTimer)
    {
      error = "cannot attach the editor window to the message loop";
      return false;
    }
    mLastTick = Clock::now();
    return true;
  }

  // Leaves the process's locale and input-method modifiers as the host set
  // them; only when no input method opens that way is the built-in one of
  // Xlib asked for.
  void OpenInputMethod(long eventMask)
  {
    mIM = XOpenIM(mDisplay, nullptr, nullptr, nullptr);
    if (!mIM && XSetLocaleModifiers("@im=none"))
      mIM = XOpenIM(mDisplay, nullptr, nullptr, nullptr);
    if (!mIM)
      return;
    mIC = XCreateIC(mIM, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow, mWindow, XNFocusWindow,
                    mWindow, nullptr);
    if (!mIC)
      return;
    long filterMask = 0;
    if (!XGetICValues(mIC, XNFilterEvents, &filterMask, nullptr) && (filterMask & ~eventMask))
      XSelectInput(mDisplay, mWindow, eventMask | filterMask);
  }

  static void OnReadable(void* self, int) { static_cast<Impl*>(self)->ProcessEvents(); }

  // Xlib, on the UI thread, inside the call that met the broken connection.
  static void OnConnectionLost(Display*, void* self)
  {
    Impl& impl = *static_cast<Impl*>(self);
    impl.mConnectionLost = true;
    impl.mAlive = false;
    if (impl.mTimer)
      KillTimer(impl.mTimer);
    if (impl.mSource)
      RemoveEventSource(impl.mSource);
    impl.mTimer = 0;
    impl.mSource = 0;
  }
  static void OnRefresh(void* self, UINT_PTR) { static_cast<Impl*>(self)->Refresh(); }

  // --- events --------------------------------------------------------------------

  void ProcessEvents()
  {
    // XPending also reads what the connection holds, so events that earlier
    // round trips queued without waking the loop are handled here as well.
    while (!mConnectionLost && XPending(mDisplay) > 0)
    {
      XEvent ev;
      XNextEvent(mDisplay, &ev);
      if (XFilterEvent(&ev, None))
        continue;  // the input method's (part of a composed character)
      HandleEvent(ev);
    }
    FollowGraphics();
  }

  float PixelsPerPoint() const
  {
    const float s = mGraphics.GetTotalScale();
    return s > 0.f ? s : 1.f;
  }

  static IMouseMod ModFromState(unsigned state)
  {
    IMouseMod mod;
    mod.L = (state & Button1Mask) != 0;
    mod.R = (state & Button3Mask) != 0;
    mod.S = (state & ShiftMask) != 0;
    mod.C = (state & ControlMask) != 0;
    mod.A = (state & Mod1Mask) != 0;
    return mod;
  }

  void HandleEvent(XEvent& ev)
  {
    if (ev.xany.window != mWindow)
      return;
    switch (ev.type)
    {
    case Expose:
      if (ev.xexpose.count == 0)
        Present(true);
      break;
    case DestroyNotify:
      // Destroyed with the host's window: nothing of it may be used any more.
      mAlive = false;
      break;
    case ButtonPress:
      OnButtonPress(ev.xbutton);
      break;
    case ButtonRelease:
      OnButtonRelease(ev.xbutton);
      break;
    case MotionNotify:
      OnMotion(ev);
      break;
    case EnterNotify:
      if (!mPressedButton)
        mGraphics.OnMouseOver(ev.xcrossing.x / PixelsPerPoint(), ev.xcrossing.y / PixelsPerPoint(),
                              ModFromState(ev.xcrossing.state));
      break;
    case LeaveNotify:
      if (!mPressedButton && ev.xcrossing.mode == NotifyNormal)
        mGraphics.OnMouseOut();
      break;
    case KeyPress:
      OnKeyPress(ev.xkey);
      break;
    case FocusIn:
      if (mEntryOpen && ev.xfocus.mode == NotifyNormal && ev.xfocus.detail != NotifyPointer)
        mFocusSeen = true;
      break;
    case FocusOut:
      // The keyboard went elsewhere while the box was open: the box is
      // cancelled. Moves of the pointer focus and passing keyboard grabs are
      // not a loss.
      if (mEntryOpen && mFocusSeen && (ev.xfocus.mode == NotifyNormal || ev.xfocus.mode == NotifyWhileGrabbed) &&
          ev.xfocus.detail != NotifyPointer && ev.xfocus.detail != NotifyInferior)
      {
        mFocusSeen = false;
        mGraphics.CancelTextEntry();
      }
      break;
    default:
      break;
    }
  }

  void OnKeyPress(XKeyEvent& k)
  {
    char buffer[64];
    KeySym ks = NoSymbol;
    std::string text;
    if (mIC)
    {
      Status status = 0;
      const int n = Xutf8LookupString(mIC, &k, buffer, sizeof buffer - 1, &ks, &status);
      if (status == XLookupChars || status == XLookupBoth)
        text.assign(buffer, static_cast<size_t>(std::max(0, n)));
      if (status != XLookupKeySym && status != XLookupBoth)
        ks = NoSymbol;
    }
    else
    {
      const int n = XLookupString(&k, buffer, sizeof buffer - 1, &ks, nullptr);
      text = Latin1ToUtf8(buffer, std::max(0, n));
    }
    const int vk = VirtualKey(ks);
    if (vk != kVK_NONE)
      text.clear();
    if (vk == kVK_NONE && text.empty())
      return;  // a modifier key alone, or one that types nothing
    const IKeyPress key(text.c_str(), vk, (k.state & ShiftMask) != 0, (k.state & ControlMask) != 0,
                        (k.state & Mod1Mask) != 0);
    mGraphics.OnKeyDown(key);
  }

  void TakeFocus()
  {
    Window focus = 0;
    int revert = RevertToParent;
    XGetInputFocus(mDisplay, &focus, &revert);
    mFocusSeen = false;
    mFocusTaken = focus != mWindow;
    if (mFocusTaken)
    {
      mPrevFocus = focus;
      mPrevRevert = revert;
      XSetInputFocus(mDisplay, mWindow, RevertToParent, CurrentTime);
    }
    else
      mFocusSeen = true;
    if (mIC)
      XSetICFocus(mIC);
  }

  // Only while the focus is still here: when it went elsewhere, the user
  // moved it and it stays where it went.
  void GiveBackFocus()
  {
    if (mIC)
      XUnsetICFocus(mIC);
    if (!mFocusTaken)
      return;
    mFocusTaken = false;
    Window focus = 0;
    int revert = RevertToParent;
    XGetInputFocus(mDisplay, &focus, &revert);
    if (focus == mWindow)
      XSetInputFocus(mDisplay, mPrevFocus, mPrevRevert, CurrentTime);  // an error (it is gone) is dropped
  }

  void OnButtonPress(const XButtonEvent& b)
  {
    const float k = PixelsPerPoint();
    const float x = b.x / k, y = b.y / k;
    IMouseMod mod = ModFromState(b.state);
    if (b.button == Button4 || b.button == Button5)
    {
      // The wheel arrives as presses of buttons 4 (up) and 5 (down), one per step.
      mGraphics.OnMouseWheel(x, y, mod, b.button == Button4 ? 1.f : -1.f);
      return;
    }
    if ((b.button != Button1 && b.button != Button3) || mPressedButton)
      return;
    mod.L = b.button == Button1;
    mod.R = b.button == Button3;
    mPressedButton = b.button;
    mLastX = b.x;
    mLastY = b.y;

    // The second left press close in time and place is a double-click in place
    // of the press; a third press starts over.
    const bool dbl = b.button == Button1 && mLastClickArmed && b.time - mLastClickTime <= kDoubleClickMs &&
                     std::abs(b.x - mLastClickX) <= kDoubleClickDistancePx &&
                     std::abs(b.y - mLastClickY) <= kDoubleClickDistancePx;
    mLastClickArmed = b.button == Button1 && !dbl;
    mLastClickTime = b.time;
    mLastClickX = b.x;
    mLastClickY = b.y;
    if (dbl)
      mGraphics.OnMouseDblClick(x, y, mod);
    else
      mGraphics.OnMouseDown(x, y, mod);
  }

  void OnButtonRelease(const XButtonEvent& b)
  {
    if (!mPressedButton || b.button != mPressedButton)
      return;
    const float k = PixelsPerPoint();
    IMouseMod mod = ModFromState(b.state);
    mod.L = b.button == Button1;
    mod.R = b.button == Button3;
    mPressedButton = 0;
    mGraphics.OnMouseUp(b.x / k, b.y / k, mod);
  }

  void OnMotion(XEvent& ev)
  {
    // Only the newest of a run of motion events counts; other events keep their order.
    while (XEventsQueued(mDisplay, QueuedAlready) > 0)
    {
      XEvent next;
      XPeekEvent(mDisplay, &next);
      if (next.type != MotionNotify || next.xmotion.window != mWindow)
        break;
      XNextEvent(mDisplay, &ev);
    }
    const XMotionEvent& m = ev.xmotion;
    const float k = PixelsPerPoint();
    const IMouseMod mod = ModFromState(m.state);
    if (mPressedButton)
    {
      const float dX = static_cast<float>(m.x - mLastX) / k, dY = static_cast<float>(m.y - mLastY) / k;
      mLastX = m.x;
      mLastY = m.y;
      if (dX != 0.f || dY != 0.f)
        mGraphics.OnMouseDrag(m.x / k, m.y / k, dX, dY, mod);
    }
    else
      mGraphics.OnMouseOver(m.x / k, m.y / k, mod);
  }

  // The window follows the context: its size (the corner handle changed the
  // draw scale), the cursor (a knob hides it while dragged) and the keyboard
  // (the text-entry box).
  void FollowGraphics()
  {
    if (!mAlive)
      return;
    if (mGraphics.TextEntryIsOpen() != mEntryOpen)
    {
      mEntryOpen = !mEntryOpen;
      if (mEntryOpen)
        TakeFocus();
      else
        GiveBackFocus();
    }
    const ISoftwareCanvas& canvas = mGraphics.GetCanvas();
    const int w = std::max(1, canvas.WidthPx()), h = std::max(1, canvas.HeightPx());
    if (w != mWindowW || h != mWindowH)
    {
      mWindowW = w;
      mWindowH = h;
      XResizeWindow(mDisplay, mWindow, static_cast<unsigned>(w), static_cast<unsigned>(h));
      mImageCurrent = false;
    }
    if (mGraphics.IsCursorHidden() != mCursorHidden)
    {
      mCursorHidden = !mCursorHidden;
      if (mCursorHidden)
        XDefineCursor(mDisplay, mWindow, mBlankCursor);
      else
        XUndefineCursor(mDisplay, mWindow);
    }
    XFlush(mDisplay);
  }

  // --- drawing -------------------------------------------------------------------

  void Refresh()
  {
    ProcessEvents();
    if (mConnectionLost)
      return;
    const auto now = Clock::now();
    mGraphics.OnTimerTick(std::chrono::duration<double, std::milli>(now - mLastTick).count());
    mLastTick = now;
    FollowGraphics();
    Present(false);
  }

  // Redraws what changed and shows it; with exposed, shows the whole last
  // frame again even when nothing changed.
  void Present(bool exposed)
  {
    if (!mAlive)
      return;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // pixels to send, end exclusive
    if (mGraphics.IsDirty() || !mImageCurrent)
    {
      const IRECT px = mGraphics.Draw(mImageCurrent ? mGraphics.GetDirtyRegion()
                                                    : IRECT(0.f, 0.f, static_cast<float>(mGraphics.Width()),
                                                            static_cast<float>(mGraphics.Height())));
      if (!px.Empty())
      {
        x0 = static_cast<int>(px.L), y0 = static_cast<int>(px.T);
        x1 = static_cast<int>(px.R), y1 = static_cast<int>(px.B);
        if (!CopyCanvasToImage(x0, y0, x1, y1))
          return;
        ++mFramesDrawn;
      }
    }
    if (!mImage)
      return;
    if (exposed)
      x0 = 0, y0 = 0, x1 = mImage->width, y1 = mImage->height;
    if (x1 <= x0 || y1 <= y0)
      return;
    XPutImage(mDisplay, mWindow, mGC, mImage, x0, y0, x0, y0, static_cast<unsigned>(x1 - x0),
              static_cast<unsigned>(y1 - y0));
    XFlush(mDisplay);
  }

  void DestroyImage()
  {
    if (!mImage)
      return;
    mImage->data = nullptr;  // the pixels belong to mImageData
    XDestroyImage(mImage);
    mImage = nullptr;
  }

  // Copies the pixels x0..x1-1, y0..y1-1 of the frame buffer into the image
  // (all of them when the image is new for this size).
  bool CopyCanvasToImage(int& x0, int& y0, int& x1, int& y1)
  {
    const ISoftwareCanvas& canvas = mGraphics.GetCanvas();
    const int w = canvas.WidthPx(), h = canvas.HeightPx();
    if (w <= 0 || h <= 0)
      return false;
    if (!mImage || mImage->width != w || mImage->height != h)
    {
      DestroyImage();
      mImage = XCreateImage(mDisplay, mVisual, static_cast<unsigned>(mDepth), ZPixmap, 0, nullptr,
                            static_cast<unsigned>(w), static_cast<unsigned>(h), 32, 0);
      if (!mImage)
        return false;
      mImageData.assign(static_cast<size_t>(mImage->bytes_per_line) * static_cast<size_t>(h) / 4 + 1, 0u);
      mImage->data = reinterpret_cast<char*>(mImageData.data());
      // The pixels are written as native 32-bit words; Xlib converts to the
      // server's order when it differs.
      mImage->byte_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
      x0 = 0, y0 = 0, x1 = w, y1 = h;
    }
    x0 = std::clamp(x0, 0, w), x1 = std::clamp(x1, x0, w);
    y0 = std::clamp(y0, 0, h), y1 = std::clamp(y1, y0, h);
    // The frame buffer is premultiplied RGBA; shown over black, its colour
    // channels are the visible colour as they stand.
    const bool words = mImage->bits_per_pixel == 32;
    for (int y = y0; y < y1; ++y)
    {
      uint32_t* row = reinterpret_cast<uint32_t*>(mImage->data + static_cast<size_t>(y) * mImage->bytes_per_line);
      const uint8_t* src = canvas.Pixels().data() + (static_cast<size_t>(y) * w + x0) * 4;
      for (int x = x0; x < x1; ++x, src += 4)
      {
        const unsigned long px = mRed.Place(src[0]) | mGreen.Place(src[1]) | mBlue.Place(src[2]);
        if (words)
          row[x] = static_cast<uint32_t>(px);
        else
          XPutPixel(mImage, x, y, px);
      }
    }
    mImageCurrent = true;
    return true;
  }
};

IGraphicsX11Window::IGraphicsX11Window(std::unique_ptr<Impl> impl) : mImpl(std::move(impl)) {}

IGraphicsX11Window::~IGraphicsX11Window() = default;

std::unique_ptr<IGraphicsX11Window> IGraphicsX11Window::Open(IGraphics& graphics, uint64_t parent, std::string& error)
{
  auto impl = std::make_unique<Impl>(graphics);
  if (!impl->Open(static_cast<Window>(parent), error))
    return nullptr;
  return std::unique_ptr<IGraphicsX11Window>(new IGraphicsX11Window(std::move(impl)));
}

uint64_t IGraphicsX11Window::WindowId() const { return mImpl->mWindow; }
bool IGraphicsX11Window::IsAlive() const { return mImpl->mAlive; }
int IGraphicsX11Window::FramesDrawn() const { return mImpl->mFramesDrawn; }

} // namespace iplug::igraphics
