"""Reading what the X server shows, through libX11 (already on the machine
for GTK): a region's pixels, and where a colour the page paints sits on the
screen. The PDF viewer draws in a frame the page cannot look into, so
"the new page is shown" can only be seen on the screen."""
import ctypes
import hashlib
import struct
import zlib


class _XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int),
                ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
                ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


class _XWindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int),
                ("height", ctypes.c_int), ("border_width", ctypes.c_int), ("depth", ctypes.c_int),
                ("visual", ctypes.c_void_p), ("root", ctypes.c_ulong), ("class_", ctypes.c_int),
                ("bit_gravity", ctypes.c_int), ("win_gravity", ctypes.c_int),
                ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
                ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int),
                ("colormap", ctypes.c_ulong), ("map_installed", ctypes.c_int),
                ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]


# Xlib's own handler ends the process on any error, and a window can go
# while it is being looked at; such an error is only a window less.
_ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
_ignore_errors = _ERROR_HANDLER(lambda display, event: 0)

_ALL_PLANES = 0xFFFFFFFF
_Z_PIXMAP = 2
_IS_VIEWABLE = 2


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
        self._x.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                       ctypes.POINTER(ctypes.c_ulong),
                                       ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                                       ctypes.POINTER(ctypes.c_uint)]
        self._x.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong,
                                                 ctypes.POINTER(_XWindowAttributes)]
        self._x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self._x.XSetErrorHandler.argtypes = [_ERROR_HANDLER]
        self._x.XSetErrorHandler.restype = ctypes.c_void_p
        self._x.XSetErrorHandler(_ignore_errors)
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

    def save_png(self, path, left, top, width, height):
        """The region as a PNG file, native pop-ups included (the driver's
        screenshot holds the page only)."""
        data = self.pixels(left, top, width, height)
        rgb = bytearray(width * height * 3)
        rgb[0::3], rgb[1::3], rgb[2::3] = data[2::4], data[1::4], data[0::4]
        stride = width * 3
        rows = b"".join(b"\0" + rgb[row * stride:(row + 1) * stride] for row in range(height))

        def chunk(kind, body):
            return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

        with open(path, "wb") as out:
            out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
                      + chunk(b"IDAT", zlib.compress(rows, 6)) + chunk(b"IEND", b""))

    def popups(self):
        """The windows shown over the others without the window manager
        (override-redirect, mapped): a native drop-down, a suggestion list, a
        tooltip. As (id, left, top, width, height)."""
        root, parent = ctypes.c_ulong(), ctypes.c_ulong()
        kids, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
        if not self._x.XQueryTree(self._display, self._root, ctypes.byref(root), ctypes.byref(parent),
                                  ctypes.byref(kids), ctypes.byref(count)):
            raise RuntimeError("XQueryTree failed")
        windows = [kids[i] for i in range(count.value)]
        if kids:
            self._x.XFree(kids)
        found = []
        for window in windows:
            attributes = _XWindowAttributes()
            # A window may go between the two calls; it then simply does not count.
            if not self._x.XGetWindowAttributes(self._display, window, ctypes.byref(attributes)):
                continue
            if attributes.override_redirect and attributes.map_state == _IS_VIEWABLE:
                found.append((window, attributes.x, attributes.y, attributes.width, attributes.height))
        return found

    def close(self):
        self._x.XCloseDisplay(self._display)
