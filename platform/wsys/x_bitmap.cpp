/*
 * Provides the pixel buffer the program paints on the CPU and copies to an X window. It first
 * tries a shared-memory segment that the X server attaches, using one reserved earlier if it is
 * large enough, and otherwise falls back to ordinary memory sent over the connection. Only 24-bit
 * true-colour windows with 32-bit little-endian pixels are accepted. A segment must be detached on
 * both sides, and the bitmap can give up its X side early while its pixels stay mapped until it is
 * destroyed.
 */
#include "platform/wsys/x_bitmap.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

namespace wsys {

namespace {

// Set by the error handler while a shared-memory attach is checked.
bool attach_failed = false;

// Replaces Xlib's default handler, which would end the process when the server refuses the attach.
int note_attach_error(Display*, XErrorEvent*) {
  attach_failed = true;
  return 0;
}

// Owns the GC, the image and, if there is one, our mapping of the segment, but not the display or
// the window.
class XBitmap final : public CpuBitmap {
 public:
  XBitmap(Display* display, ::Window window, GC gc, XImage* image,
          std::optional<XShmSegmentInfo> shm)
      : display_(display), window_(window), gc_(gc), image_(image), shm_(shm) {
    // Xlib finds the segment through the image: it must point at ours,
    // which lives as long as the image.
    if (shm_) image_->obdata = reinterpret_cast<char*>(&*shm_);
    set_pixels(reinterpret_cast<std::uint8_t*>(image->data),
               static_cast<std::uint32_t>(image->width), static_cast<std::uint32_t>(image->height),
               static_cast<std::uint64_t>(image->bytes_per_line));
  }

  ~XBitmap() override {
    // The server lets go first, while shm_ still describes the segment; nothing happens if this
    // was done earlier.
    release_window_side();
    if (shm_) {
      shmdt(shm_->shmaddr);
      // The data is the segment's, not Xlib's to free.
      image_->data = nullptr;
    }
    XDestroyImage(image_);
  }

  // `right` and `bottom` are exclusive, so 0 to 10 is ten pixels wide. Returns false for an empty
  // box or once the window side is released; the same coordinates serve as source and target.
  bool copy_to_window(PixelBox box) override {
    if (display_ == nullptr || box.left >= box.right || box.top >= box.bottom) return false;
    const auto x = static_cast<int>(box.left);
    const auto y = static_cast<int>(box.top);
    const unsigned w = box.right - box.left;
    const unsigned h = box.bottom - box.top;
    if (shm_) {
      XShmPutImage(display_, window_, gc_, image_, x, y, x, y, w, h, False);
    } else {
      XPutImage(display_, window_, gc_, image_, x, y, x, y, w, h);
    }
    // The server has read the segment once the round trip returns, so the
    // painters may write it again.
    XSync(display_, False);
    return true;
  }

  [[nodiscard]] bool shared() const override { return shm_.has_value(); }

  // Runs its work once: the null display_ makes later calls return at once and stops further
  // copies. The image and our mapping remain, so pixel pointers stay valid until destruction.
  void release_window_side() override {
    if (display_ == nullptr) return;
    if (shm_) XShmDetach(display_, &*shm_);
    XFreeGC(display_, gc_);
    XSync(display_, False);
    display_ = nullptr;
  }

 private:
  // Null once the window side is released.
  Display* display_;
  ::Window window_;
  GC gc_;
  XImage* image_;
  // Empty when the pixels are ordinary memory. XShm calls and the image keep using this copy's
  // address.
  std::optional<XShmSegmentInfo> shm_;
};

// The image in a shared segment the server has attached, or none when the
// server cannot share memory with us.
XImage* shared_image(Display* display, Visual* visual, PhysicalSize size, XShmSegmentInfo& shm,
                     std::optional<SharedSegment> reserved) {
  if (XShmQueryExtension(display) == False) return nullptr;
  // The data pointer is null for now, because the size needed is known only after Xlib has chosen
  // bytes_per_line.
  XImage* image =
      XShmCreateImage(display, visual, 24, ZPixmap, nullptr, &shm, size.width, size.height);
  if (image == nullptr) return nullptr;
  const std::size_t bytes = std::size_t(image->bytes_per_line) * size.height;
  // A reserved segment may be larger than needed, since the image uses only its first `bytes`
  // bytes. One that is too small is left to its own destructor and a new one is made.
  if (reserved && reserved->length() >= bytes) {
    shm.shmid = reserved->id();
    shm.shmaddr = reinterpret_cast<char*>(reserved->pixels().pixels);
    // From here this function does the detaching and removal, on success and on failure.
    reserved->taken();
  } else {
    shm.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (shm.shmid < 0) {
      XDestroyImage(image);
      return nullptr;
    }
    shm.shmaddr = static_cast<char*>(shmat(shm.shmid, nullptr, 0));
    if (shm.shmaddr == reinterpret_cast<char*>(-1)) {
      shmctl(shm.shmid, IPC_RMID, nullptr);
      XDestroyImage(image);
      return nullptr;
    }
  }
  image->data = shm.shmaddr;
  shm.readOnly = False;
  // A server on another machine refuses the attach only in its error reply.
  XSync(display, False);
  // The round trip just above has delivered errors from earlier requests, so the flag can only be
  // set by what follows.
  attach_failed = false;
  auto* previous = XSetErrorHandler(note_attach_error);
  const Status attached = XShmAttach(display, &shm);
  // The refusal must arrive while our handler is still installed, so wait for it before putting
  // the old one back.
  XSync(display, False);
  XSetErrorHandler(previous);
  // Marked for removal now, the segment goes once both sides detach.
  shmctl(shm.shmid, IPC_RMID, nullptr);
  // XShmAttach returns 0 if the request could not be sent; the flag covers a refusal by the
  // server.
  if (attached == 0 || attach_failed) {
    shmdt(shm.shmaddr);
    image->data = nullptr;
    XDestroyImage(image);
    return nullptr;
  }
  return image;
}

// The fallback without shared memory: four zeroed bytes per pixel. The 32 is the row alignment in
// bits, and the final 0 lets Xlib work out the row length.
XImage* own_image(Display* display, Visual* visual, PhysicalSize size) {
  const std::size_t bytes = std::size_t{size.width} * size.height * 4;
  // XDestroyImage frees the data with free().
  auto* data = static_cast<char*>(std::calloc(bytes, 1));
  if (data == nullptr) return nullptr;
  XImage* image =
      XCreateImage(display, visual, 24, ZPixmap, 0, data, size.width, size.height, 32, 0);
  if (image == nullptr) std::free(data);
  return image;
}

}  // namespace

// Reserves room for 4 bytes a pixel without needing a display. If the attach fails the id is
// removed, since a System V segment otherwise outlives the process.
std::optional<SharedSegment> SharedSegment::make(std::uint32_t width, std::uint32_t height) {
  const int id = shmget(IPC_PRIVATE, std::size_t{width} * height * 4, IPC_CREAT | 0600);
  if (id < 0) return std::nullopt;
  void* address = shmat(id, nullptr, 0);
  if (address == reinterpret_cast<void*>(-1)) {
    shmctl(id, IPC_RMID, nullptr);
    return std::nullopt;
  }
  return SharedSegment(id, static_cast<std::uint8_t*>(address), width, height);
}

// The null address left in `other` makes its destructor do nothing, so the segment is released
// once.
SharedSegment::SharedSegment(SharedSegment&& other) noexcept
    : id_(other.id_),
      address_(std::exchange(other.address_, nullptr)),
      width_(other.width_),
      height_(other.height_) {}

SharedSegment::~SharedSegment() {
  if (address_ == nullptr) return;
  shmdt(address_);
  shmctl(id_, IPC_RMID, nullptr);
}

base::Result<std::unique_ptr<CpuBitmap>> make_x_bitmap(void* display_handle, unsigned long window,
                                                       PhysicalSize size,
                                                       std::optional<SharedSegment> reserved) {
  auto* display = static_cast<Display*>(display_handle);
  // X has no images of zero width or height, so a collapsed window gets one pixel.
  size.width = std::max(size.width, 1u);
  size.height = std::max(size.height, 1u);
  // X11 window coordinates are signed 16-bit numbers, which end at 32767.
  if (size.width > 32767 || size.height > 32767) return base::err("the frame buffer is too large");
  XWindowAttributes attributes;
  if (XGetWindowAttributes(display, window, &attributes) == 0) {
    return base::err("the window's attributes cannot be read");
  }
  Visual* visual = attributes.visual;
  if (attributes.depth != 24 || visual->red_mask != 0xff0000 || visual->green_mask != 0x00ff00 ||
      visual->blue_mask != 0x0000ff) {
    return base::err("the window's visual is not 24-bit true colour");
  }
  XShmSegmentInfo shm{};
  // Set only when the image is shared, and from then on it decides how the pixels are sent and
  // freed.
  std::optional<XShmSegmentInfo> segment;
  XImage* image = shared_image(display, visual, size, shm, std::move(reserved));
  if (image != nullptr) {
    segment = shm;
  } else {
    image = own_image(display, visual, size);
  }
  if (image == nullptr) return base::err("no memory for the window's frame buffer");
  // With the colour masks checked above, low byte first puts blue, green, red and an unused byte
  // in memory in that order.
  if (image->bits_per_pixel != 32 || image->byte_order != LSBFirst) {
    // No XBitmap exists yet to clean up, so the same steps as its destructor are done by hand:
    // server side, our mapping, then the image without its data.
    if (segment) {
      XShmDetach(display, &shm);
      XSync(display, False);
      shmdt(shm.shmaddr);
      image->data = nullptr;
    }
    XDestroyImage(image);
    return base::err("the window system's pixels are not 32-bit BGRX");
  }
  GC gc = XCreateGC(display, window, 0, nullptr);
  // The image still points at the local `shm` here; the constructor redirects it to the bitmap's
  // own copy before this function returns.
  return std::unique_ptr<CpuBitmap>(std::make_unique<XBitmap>(display, window, gc, image, segment));
}

}  // namespace wsys
