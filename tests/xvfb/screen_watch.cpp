// Watches what the X screen shows of the game's window while it changes
// (a switch to or from full screen): grabs the whole screen as often as it
// can for a while and checks every grab against the window's real place and
// size at that moment. Inside the window the picture must sit at the
// largest whole factor that fits, centred, with only black around it, and
// be made of that factor's blocks; a picture placed for another size (in a
// corner, or cut off) breaks one or the other. A black window is allowed.
//
// Usage: vel_screen_watch WINDOW-ID MILLISECONDS
// Prints each wrong grab, then "grabs N wrong N shown N last shown|black";
// exits 1 when a grab was wrong, 2 when it could not watch at all.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int kPictureWidth = 640;
constexpr int kPictureHeight = 480;

struct Box {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// Where the window is on the screen, clipped to the screen.
bool windowBox(Display* display, Window window, Box& box) {
  XWindowAttributes attributes;
  if (XGetWindowAttributes(display, window, &attributes) == 0) return false;
  Window child = 0;
  int x = 0;
  int y = 0;
  if (XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child) ==
      0) {
    return false;
  }
  box = {x, y, attributes.width, attributes.height};
  return true;
}

// The whole screen, read again at each grab: through shared memory where
// the server offers it (several times faster), else by plain requests.
class Screen {
 public:
  explicit Screen(Display* display)
      : display_(display),
        width_(DisplayWidth(display, DefaultScreen(display))),
        height_(DisplayHeight(display, DefaultScreen(display))) {
    if (XShmQueryExtension(display) == 0) return;
    image_ = XShmCreateImage(display, DefaultVisual(display, DefaultScreen(display)),
                             static_cast<unsigned>(DefaultDepth(display, DefaultScreen(display))),
                             ZPixmap, nullptr, &segment_, static_cast<unsigned>(width_),
                             static_cast<unsigned>(height_));
    if (image_ == nullptr) return;
    segment_.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(image_->bytes_per_line) * height_,
                            IPC_CREAT | 0600);
    if (segment_.shmid < 0) return;
    void* memory = shmat(segment_.shmid, nullptr, 0);
    // Marked for removal at once: it goes when both sides let go of it.
    shmctl(segment_.shmid, IPC_RMID, nullptr);
    if (reinterpret_cast<intptr_t>(memory) == -1) return;
    segment_.shmaddr = image_->data = static_cast<char*>(memory);
    segment_.readOnly = False;
    shared_ = XShmAttach(display, &segment_) != 0;
    XSync(display, False);
  }
  ~Screen() {
    if (shared_) XShmDetach(display_, &segment_);
    if (image_ != nullptr) {
      image_->data = nullptr;
      XDestroyImage(image_);
    }
    if (segment_.shmaddr != nullptr) shmdt(segment_.shmaddr);
    if (plain_ != nullptr) XDestroyImage(plain_);
  }
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  // Reads the screen; false when it cannot be read as 32-bit pixels.
  bool grab() {
    const Window root = DefaultRootWindow(display_);
    if (shared_) {
      if (XShmGetImage(display_, root, image_, 0, 0, AllPlanes) == 0) return false;
      current_ = image_;
    } else {
      if (plain_ != nullptr) XDestroyImage(plain_);
      plain_ = XGetImage(display_, root, 0, 0, static_cast<unsigned>(width_),
                         static_cast<unsigned>(height_), AllPlanes, ZPixmap);
      current_ = plain_;
    }
    return current_ != nullptr && current_->bits_per_pixel == 32;
  }
  int width() const { return width_; }
  int height() const { return height_; }
  uint32_t at(int x, int y) const {
    const char* row = current_->data + static_cast<size_t>(y) * current_->bytes_per_line;
    uint32_t value = 0;
    std::memcpy(&value, row + static_cast<size_t>(x) * 4, sizeof value);
    return value & 0xFFFFFF;
  }

 private:
  Display* display_;
  int width_;
  int height_;
  XShmSegmentInfo segment_{};
  XImage* image_ = nullptr;
  XImage* plain_ = nullptr;
  XImage* current_ = nullptr;
  bool shared_ = false;
};

// What one grab shows of the window: empty when it is right, else why not.
// `shown` tells whether the picture's place held anything but black.
std::string check(const Screen& grab, const Box& window, bool& shown) {
  shown = false;
  const int factor = std::min(window.width / kPictureWidth, window.height / kPictureHeight);
  if (factor < 1) return "the window is smaller than the picture";
  const int width = kPictureWidth * factor;
  const int height = kPictureHeight * factor;
  const Box picture{window.x + (window.width - width) / 2, window.y + (window.height - height) / 2,
                    width, height};
  const int left = std::max(window.x, 0);
  const int top = std::max(window.y, 0);
  const int right = std::min(window.x + window.width, grab.width());
  const int bottom = std::min(window.y + window.height, grab.height());
  for (int y = top; y < bottom; ++y) {
    const bool pictureRow = y >= picture.y && y < picture.y + picture.height;
    for (int x = left; x < right; ++x) {
      const uint32_t colour = grab.at(x, y);
      if (!pictureRow || x < picture.x || x >= picture.x + picture.width) {
        if (colour != 0) {
          return "colour " + std::to_string(colour) + " at " + std::to_string(x) + "," +
                 std::to_string(y) + " outside the picture's place " + std::to_string(width) + "x" +
                 std::to_string(height) + "+" + std::to_string(picture.x) + "+" +
                 std::to_string(picture.y);
        }
        continue;
      }
      if (colour != 0) shown = true;
      // Blocks across a row only: a grab may fall between two rows of one
      // present, never inside a row.
      const int offset = (x - picture.x) % factor;
      if (offset != 0 && colour != grab.at(x - offset, y)) {
        return "the picture at " + std::to_string(x) + "," + std::to_string(y) +
               " is not made of blocks of " + std::to_string(factor);
      }
    }
  }
  return {};
}

// A loaded machine grabs more slowly; the watch then goes on past its time
// until it has this many grabs (up to four times the time), so a few stale
// frames are not missed for lack of looks and a slow machine does not fail.
constexpr int kEnoughGrabs = 20;

// Grabs and checks until the time is up and enough grabs were made; the exit
// status.
int watch(Display* display, Window window, long duration) {
  int grabs = 0;
  int wrong = 0;
  int shownCount = 0;
  bool lastShown = false;
  Screen screen(display);
  const auto start = std::chrono::steady_clock::now();
  const auto within = [&](long milliseconds) {
    return std::chrono::steady_clock::now() - start < std::chrono::milliseconds(milliseconds);
  };
  while (within(duration) || (grabs < kEnoughGrabs && within(4 * duration))) {
    Box box;
    if (!windowBox(display, window, box)) {
      std::fprintf(stderr, "vel_screen_watch: no window 0x%lx\n", window);
      return 2;
    }
    if (!screen.grab()) {
      std::fprintf(stderr, "vel_screen_watch: cannot read the screen as 32-bit pixels\n");
      return 2;
    }
    const long at = static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now() - start)
                                          .count());
    ++grabs;
    bool shown = false;
    const std::string fault = check(screen, box, shown);
    if (!fault.empty()) {
      ++wrong;
      std::printf("at %ld ms, window %dx%d+%d+%d: %s\n", at, box.width, box.height, box.x, box.y,
                  fault.c_str());
    }
    if (shown) ++shownCount;
    lastShown = shown && fault.empty();
  }
  std::printf("grabs %d wrong %d shown %d last %s\n", grabs, wrong, shownCount,
              lastShown ? "shown" : "black");
  return wrong == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s WINDOW-ID MILLISECONDS\n", argv[0]);
    return 2;
  }
  const auto window = static_cast<Window>(std::strtoul(argv[1], nullptr, 0));
  const long duration = std::strtol(argv[2], nullptr, 10);
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "vel_screen_watch: no X display\n");
    return 2;
  }
  const int status = watch(display, window, duration);
  XCloseDisplay(display);
  return status;
}
