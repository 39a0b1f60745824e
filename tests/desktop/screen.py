"""Reading what the X server shows, through libX11 (already on the machine
for GTK): a region's pixels, and where a colour the page paints sits on the
screen. The PDF viewer draws in a frame the page cannot look into, so
"the new page is shown" can only be seen on the screen."""
import ctypes
import hashlib


class _XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int),
                ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
                ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


_ALL_PLANES = 0xFFFFFFFF
_Z_PIXMAP = 2


class Screen:
    def __init__(self):
        self._x = ctypes.cdll.LoadLibrary("libX11.so.6")
        self._x.XOpenDisplay.restype = ctypes.c_void_p
        self._x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self._x.XDefaultRootWindow.restype = ctypes.c_ulong
        self._x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self._x.XGetImage.restype = ctypes.POINTER(_XImage)
        self._x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                      ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self._x.XFree.argtypes = [ctypes.c_void_p]
        self._x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        # A connection per thread is what Xlib expects without XInitThreads.
        self._display = self._x.XOpenDisplay(None)
        if not self._display:
            raise RuntimeError("cannot open the X display")
        self._root = self._x.XDefaultRootWindow(self._display)

    def pixels(self, left, top, width, height):
        """The region as 32-bit pixels (blue, green, red, unused), row by
        row, without the padding at the end of each row."""
        image = self._x.XGetImage(self._display, self._root, left, top, width, height,
                                  _ALL_PLANES, _Z_PIXMAP)
        if not image:
            raise RuntimeError("XGetImage failed")
        stride = image.contents.bytes_per_line
        data = ctypes.string_at(image.contents.data, stride * height)
        self._x.XFree(image.contents.data)
        self._x.XFree(image)
        if stride != width * 4:
            data = b"".join(data[row * stride:row * stride + width * 4] for row in range(height))
        return data

    def digest(self, region):
        return hashlib.sha1(self.pixels(*region)).hexdigest()

    def find(self, rgb, width, height, step=8):
        """Screen coordinates of the top left corner of a block of colour rgb
        at least `step` pixels wide and high, or None. The page's grain layer
        moves each channel by a few steps, hence the tolerance."""
        data = self.pixels(0, 0, width, height)

        def matches(x, y):
            at = (y * width + x) * 4
            return all(abs(data[at + i] - value) <= 8 for i, value in enumerate(reversed(rgb)))

        for y in range(0, height, step):
            for x in range(0, width, step):
                if matches(x, y):
                    while x > 0 and matches(x - 1, y):
                        x -= 1
                    while y > 0 and matches(x, y - 1):
                        y -= 1
                    return x, y
        return None

    def close(self):
        self._x.XCloseDisplay(self._display)
