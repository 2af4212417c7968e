#!/usr/bin/python3
"""The Python checks of the scripted tests and of scripts/perf, one module.
Each check prints what it found and exits 0 when it holds, 1 (with the
reason) when it does not.

Captures of the game's 320x240 picture, compared region by region with the
data files the game draws them from (in RUN_DIR), or with each other:

  checks.py intro-up CAPTURE RUN_DIR [--since EARLIER]   the intro: the title
                                  picture, bare or with something over it, and
                                  no menu; with EARLIER, moved since that capture
  checks.py intro-text CAPTURE RUN_DIR   white text over the title picture
  checks.py intro A B RUN_DIR     text scrolls up over the title picture
  checks.py menu CAPTURE RUN_DIR [--focus K] [--page menu|hub|options|controls|records|replays]
                                  the page's pills: the menu's five, pill K
                                  translucent; the options' pages (their hub,
                                  the options, the controls, the records, the
                                  replays) opaque and dark, item K bright (a
                                  replays row may be folded away)
  checks.py game CAPTURE RUN_DIR [--energy full|some|empty] [--banner none|gameover|congrats]
                                  [--player upright|any] [--note yes]   (a line of text under the banner)
  checks.py shots BEFORE AFTER RUN_DIR   new shots of the player's colour ahead of it
  checks.py counter WITH WITHOUT  only the frame counter at the top right differs
  checks.py same A B | differ A B [--box X0,Y0,X1,Y1]   (X1, Y1 excluded)
  checks.py picture CAPTURE OUT SCALE X Y   the picture with every pixel a
                                  SCALE x SCALE block from (X, Y), black all
                                  around it; writes the 320x240 picture
  checks.py contains SCREEN PICTURE   PICTURE shows pixel for pixel somewhere in SCREEN
  checks.py pixel CAPTURE X Y     the colour of a pixel, as "r,g,b"
  checks.py colours CAPTURE       how many colours, 1, 2 or "many"

The running program and what is installed:

  checks.py capture WINDOW OUT    the window's picture on the X display, as
                                  the PNG file OUT
  checks.py find-window W H       the window the game draws a picture of W x H
                                  in: of the viewable windows of that size that
                                  are not top-level, the innermost; prints its id
  checks.py windows               every viewable window, a line "ID W H" each
  checks.py screen-size           the X screen's size, as "W H"
  checks.py window-origin WINDOW  the window's top-left corner on the screen, as "X Y"
  checks.py pointer               where the pointer is on the screen, as "X Y"
  checks.py focused-item CAPTURE  which menu item has the focus (0..4), or -1:
                                  its pill is translucent, the others opaque grey
  checks.py cursor                the pointer's image as the X server shows it
                                  now is a visible arrow (XFixes)
  checks.py managed-fullscreen WINDOW   the window manager holds the program's
                                  window that holds WINDOW in full screen
                                  (_NET_WM_STATE) with the focus (_NET_ACTIVE_WINDOW)
  checks.py close-window [--top-level] WINDOW   presses the close button of
                                  the top-level window holding WINDOW as a window
                                  manager does (WM_DELETE_WINDOW); prints that
                                  window's id, and with --top-level only that
  checks.py copyright COPYRIGHT LICENSE METAINFO   the installed copyright file
                                  in Debian's machine-readable format puts every
                                  file under MIT with LICENSE's notice and text,
                                  and the metadata's project_license is MIT;
                                  prints the file's Upstream-Contact
  checks.py ticks PID OFFSET      the game's tick count, read from its memory at
                                  the symbol offset OFFSET (hexadecimal)
  checks.py cover WINDOW X Y W H  maps a white window over the part of WINDOW
                                  from (X, Y), W x H, as another program's would
                                  lie over it, until `checks.py uncover` (serve only)
  checks.py expose WINDOW X Y W H   the server clears that part of WINDOW to its
                                  background and tells the program to repaint it

  checks.py write-captures        writes the captures kept only in memory so far
                                  (a server keeps the latest few unwritten)
  checks.py forget-displays       closes the connections to the X servers, before
                                  a server is stopped: libX11 ends a program
                                  whose server goes away under it

  checks.py serve                 runs checks as they come, for a test that
                                  makes hundreds: each is one line on standard
                                  input, the X display, its authority file
                                  and the arguments separated by \x1f; its
                                  report follows on standard output, then
                                  \x1e and its status on a line of their own. Captures and the
                                  pictures they are compared with stay loaded.
"""
import contextlib
import ctypes
import ctypes.util
import io
import os
import subprocess
import sys
from collections import OrderedDict

from PIL import Image, ImageChops

W, H = 320, 240
MASK = (255, 0, 255)  # the library's transparent colour in true-colour bitmaps
FOCUS_X, FOCUS_Y = 160, 200  # where the player's robot stands in the view
ROBOT = 48
BAR_X, BAR_Y = 0, 68
MINIMAP = 64
SHOW_LINE_Y = 228  # the menu's show says what it is along the bottom
PILL_TOP, PILL_STEP, PILLS = 20, 40, 5
# Each page of pills: its first item's top, the items' height, how many.
PAGES = {"menu": (PILL_TOP, PILL_STEP, PILLS)}
# The options' pages: each item that is a pill, by its number on the page,
# at the height of its middle, a little inside its left end; the items are
# centred one under the other in lines 14..207, above the game's name.
PLAIN_X = 7
PLAIN_PAGES = {
    "hub": {k: 33 + 26 * k for k in range(7)},
    "options": {k: 41 + 28 * k for k in range(6)},
    "access": {k: 41 + 28 * k for k in range(6)},
    "controls": {k: 30 + 18 * k for k in range(10)},
    "records": {13: 189},
    "runs": {k: 41 + 25 * (k - 1) for k in range(1, 8)},
    "replays": {**{1 + k: 49 + 16 * k for k in range(8)}, 9: 181},
}
PLAIN_PILL = (40, 34, 64)
PLAIN_FOCUS = (255, 205, 80)
GREY_PILL = (150, 150, 150)
FOCUSED_PILL = (200, 200, 200)
FOCUS_ALPHA = 192
COUNTER_GREY = (100, 100, 100)


class Failed(Exception):
    pass


# Pictures read or written lately, by path, while the file is unchanged:
# a test compares each capture several times, and always with the same
# data files. Nothing reads a picture to change it, so they are shared.
_pictures = OrderedDict()
PICTURES_KEPT = 12

# Captures of whole windows not yet written to their files. Writing a
# 3840x2160 capture as PNG takes longer than taking it and every check of it
# on a busy machine, and a test looks at few of them: one is written when a
# capture of another name pushes it out of the last few, when it is not the
# picture it should be, and all of them when the test asks (write-captures:
# when it fails, or keeps one).
_unwritten = OrderedDict()
UNWRITTEN_KEPT = 4


def _signature(path):
    st = os.stat(path)
    return st.st_mtime_ns, st.st_size, st.st_ino


def _remember(path, image):
    _pictures[path] = (_signature(path), image)
    _pictures.move_to_end(path)
    while len(_pictures) > PICTURES_KEPT:
        _pictures.popitem(last=False)


def load(path):
    if path in _unwritten:
        return _unwritten[path]
    kept = _pictures.get(path)
    if kept and kept[0] == _signature(path):
        _pictures.move_to_end(path)
        return kept[1]
    image = Image.open(path).convert("RGB")
    _remember(path, image)
    return image


def save(image, path):
    """Fast to write: a test writes hundreds and keeps few."""
    _unwritten.pop(path, None)
    image.save(path, compress_level=1)
    _remember(path, image)


def keep_capture(image, path):
    """A capture, written later if at all (see _unwritten)."""
    _pictures.pop(path, None)
    _unwritten[path] = image
    _unwritten.move_to_end(path)
    while len(_unwritten) > UNWRITTEN_KEPT:
        old, old_image = _unwritten.popitem(last=False)
        save(old_image, old)


def write_capture(path):
    if path in _unwritten:
        save(_unwritten[path], path)


def write_captures():
    for path in list(_unwritten):
        write_capture(path)


def picture(path):
    image = load(path)
    if image.size != (W, H):
        raise Failed(f"{path} is {image.size[0]}x{image.size[1]}, not {W}x{H}")
    return image


def mismatches(capture, image, dest, src=(0, 0), size=None):
    """Pixels of `image` (its region at src of `size`) that are not the mask
    colour and do not show at `dest` in the capture: (wrong, compared)."""
    w, h = size or image.size
    cap, img = capture.load(), image.load()
    wrong = compared = 0
    for y in range(h):
        for x in range(w):
            p = img[src[0] + x, src[1] + y]
            if p == MASK:
                continue
            compared += 1
            if cap[dest[0] + x, dest[1] + y] != p:
                wrong += 1
    return wrong, compared


def differing(a, b, box=(0, 0, W, H)):
    pa, pb = a.load(), b.load()
    x0, y0, x1, y1 = box
    return [(x, y) for y in range(y0, y1) for x in range(x0, x1) if pa[x, y] != pb[x, y]]


def title_under(cap, title, name):
    """Text and pictures are centred and narrower than 280 px: the side
    strips show the bare title picture, and so does most of the rest.
    Returns how many pixels show it."""
    colours = cap.getcolors(1)
    if colours:
        raise Failed(f"{name}: the whole picture is one colour, {colours[0][1]}")
    for x0 in (0, W - 16):
        wrong = len(differing(cap, title, (x0, 0, x0 + 16, H)))
        if wrong:
            raise Failed(f"{name}: {wrong} pixels of the side strip at x {x0} are not the title picture")
    shown = W * H - len(differing(cap, title))
    if shown < W * H // 2:
        raise Failed(f"{name}: only {shown} pixels show the title picture")
    return shown


def title_shows(cap, title, name):
    """The title picture with something over it."""
    if title_under(cap, title, name) == W * H:
        raise Failed(f"{name}: nothing over the title picture")


def check_intro_up(path, run_dir, since=None):
    """The intro scene, whatever moment of it: its script starts, and comes
    round again, with the title picture bare for a moment, and a capture
    taken slowly may fall into that moment. The menu is drawn over the same
    picture: its pills must not show. With `since`, the scroller has moved."""
    cap = picture(path)
    title_under(cap, load(f"{run_dir}/title.bmp"), path)
    try:
        with contextlib.redirect_stdout(io.StringIO()):
            check_menu(path, run_dir)
    except Failed:
        pass
    else:
        raise Failed(f"{path}: the menu, not the intro")
    if since is not None:
        if not differing(picture(since), cap):
            raise Failed(f"{path}: the intro has not moved since {since}")
        print("intro-up: the intro, moved since the earlier capture")
    else:
        print("intro-up: the intro")


def white_text(cap, title):
    """The pixels of white text over the title picture."""
    pc, pt = cap.load(), title.load()
    white = (255, 255, 255)
    return [(x, y) for y in range(H) for x in range(W) if pc[x, y] == white and pt[x, y] != white]


def check_intro_text(path, run_dir):
    cap, title = picture(path), load(f"{run_dir}/title.bmp")
    title_shows(cap, title, path)
    text = white_text(cap, title)
    if len(text) < 50:
        raise Failed(f"{path}: only {len(text)} pixels of white text over the title picture")
    print(f"intro-text: {len(text)} pixels of white text over the title picture")


def check_intro(a_path, b_path, run_dir):
    a, b = picture(a_path), picture(b_path)
    title = load(f"{run_dir}/title.bmp")
    title_shows(a, title, a_path)
    title_shows(b, title, b_path)
    if not differing(a, b):
        raise Failed("the two captures are the same: the intro does not move")
    # Upwards: the white text of the later capture stood lower in the earlier one.
    pa = a.load()
    white = (255, 255, 255)
    text = white_text(b, title)
    if len(text) < 50:
        raise Failed(f"only {len(text)} pixels of white text in {b_path}")
    best_shift, best = 0, 0.0
    for shift in range(0, 200):
        inside = [(x, y) for x, y in text if y + shift < H]
        if len(inside) < 50:
            break
        share = sum(pa[x, y + shift] == white for x, y in inside) / len(inside)
        if share > best:
            best_shift, best = shift, share
    if best_shift == 0 or best < 0.9:
        raise Failed(f"the text did not move up: best match {best:.2f} at a shift of {best_shift} px")
    print(f"intro: text moved up {best_shift} px ({best:.0%} of its pixels match), the title shows around it")


def blend(src, dst, alpha):
    return tuple(d + (s - d) * alpha // 255 for s, d in zip(src, dst))


def check_plain_page(path, run_dir, focus, page):
    cap = picture(path)
    title = load(f"{run_dir}/title.bmp")
    pc, pt = cap.load(), title.load()
    focused, folded = [], []
    for k, y in PLAIN_PAGES[page].items():
        p = pc[PLAIN_X, y]
        if p == PLAIN_FOCUS:
            focused.append(k)
        elif p == pt[PLAIN_X, y] and page == "replays" and k < 9:
            folded.append(k)
        elif p != PLAIN_PILL:
            raise Failed(f"item {k} at ({PLAIN_X}, {y}) is {p}: neither the dark pill nor the bright one")
    if len(focused) != 1:
        raise Failed(f"{len(focused)} items look focused: {focused}")
    if focus is not None and focused[0] != int(focus):
        raise Failed(f"the focus is on item {focused[0]}, not on item {focus}")
    print(f"{page}: the focus on item {focused[0]}" + (f", items {folded} folded away" if folded else ""))


def check_menu(path, run_dir, focus=None, page="menu"):
    if page in PLAIN_PAGES:
        return check_plain_page(path, run_dir, focus, page)
    if page not in PAGES:
        raise Failed(f"no page {page}: {', '.join(list(PAGES) + list(PLAIN_PAGES))}")
    top, step, pills = PAGES[page]
    cap = picture(path)
    title = load(f"{run_dir}/title.bmp")
    pc, pt = cap.load(), title.load()
    focused = []
    for k in range(pills):
        x, y = W // 2, top + step * k - 2  # inside the pill, above its label
        p = pc[x, y]
        if p == GREY_PILL:
            continue
        want = blend(FOCUSED_PILL, pt[x, y], FOCUS_ALPHA)
        if max(abs(c - w) for c, w in zip(p, want)) > 3:
            raise Failed(f"pill {k} at ({x}, {y}) is {p}: neither opaque grey nor the focused pill "
                         f"translucent over the title ({want})")
        focused.append(k)
    if len(focused) > 1:
        raise Failed(f"more than one pill has the focus: {focused}")
    found = focused[0] if focused else -1
    if focus is not None and found != int(focus):
        raise Failed(f"the focus is on pill {found}, not on pill {focus}")
    print(f"{page}: {pills} pills, {'the focus on pill %d (translucent)' % found if focused else 'none focused'}")


def energy_columns(cap, run_dir):
    """The numbers e for which the bar shows columns 0..e-1 of jelly.bmp and
    the rest of grayjelly.bmp (several where the two images agree)."""
    full, empty = load(f"{run_dir}/jelly.bmp"), load(f"{run_dir}/grayjelly.bmp")
    width, height = full.size

    def shows(image, column):
        return mismatches(cap, image, (BAR_X + column, BAR_Y), (column, 0), (1, height))[0] == 0

    is_full = [shows(full, c) for c in range(width)]
    is_empty = [shows(empty, c) for c in range(width)]
    found = [e for e in range(width + 1) if all(is_full[:e]) and all(is_empty[e:])]
    if not found:
        raise Failed("the energy bar is not jelly.bmp followed by grayjelly.bmp")
    return found


def text_line(pc, y0):
    """White and black pixels of a line of outlined text from row y0."""
    white = sum(1 for y in range(y0, min(y0 + 8, H)) for x in range(W) if pc[x, y] == (255, 255, 255))
    shade = sum(1 for y in range(y0 + 1, min(y0 + 9, H)) for x in range(W) if pc[x, y] == (0, 0, 0))
    return white, shade


def check_game(path, run_dir, energy=None, banner=None, player="upright", note=None, show_line=None):
    cap = picture(path)
    pc = cap.load()
    found = []

    # The player's robot: one of its frames, unturned, centred on the focus
    # point. Its view position is (160, 200) up to float rounding, truncated
    # to whole pixels, so it may lie one pixel left or up. Enemy robots are
    # drawn over it, so among them it may be hidden.
    if player == "upright":
        robo = load(f"{run_dir}/robo.bmp")
        left, top = FOCUS_X - ROBOT // 2, FOCUS_Y - ROBOT // 2
        placed = [(f, dx, dy) for dy in (0, -1) for dx in (0, -1) for f in range(10)
                  if mismatches(cap, robo, (left + dx, top + dy), (f * ROBOT, 0), (ROBOT, ROBOT))[0] == 0]
        if not placed:
            raise Failed("the player's robot is not upright at the focus point (no frame of its row matches)")
        f, dx, dy = placed[0]
        found.append(f"player frame {f} upright at ({FOCUS_X + dx}, {FOCUS_Y + dy})")

    e = energy_columns(cap, run_dir)
    if energy == "full" and MINIMAP not in e:
        raise Failed(f"the energy bar is not all jelly.bmp: full up to column {e[-1]} at most")
    if energy == "some" and 0 in e:
        raise Failed("the energy bar is all grayjelly.bmp")
    if energy == "empty" and 0 not in e:
        raise Failed(f"the energy bar is not all grayjelly.bmp: {e[0]} columns of jelly.bmp at least")
    found.append(f"energy bar {e[0]}..{e[-1]} of 64 columns full" if len(e) > 1 else f"energy bar {e[0]} of 64 columns full")

    border = [(x, MINIMAP) for x in range(MINIMAP + 1)] + [(MINIMAP, y) for y in range(MINIMAP + 1)]
    not_black = [xy for xy in border if pc[xy] != (0, 0, 0)]
    if not_black:
        raise Failed(f"the minimap border is not black at {not_black[:5]}")
    found.append("minimap border")

    # Terrain: textured, many colours between the status display and the robot.
    colours = len(set(pc[x, y] for y in range(90, 170) for x in range(0, W)))
    if colours < 8:
        raise Failed(f"only {colours} colours where the terrain should be")
    found.append(f"terrain of {colours} colours")

    banners = {}
    for name in ("gameover", "congrats"):
        image = load(f"{run_dir}/{name}.bmp")
        w, h = image.size
        wrong, compared = mismatches(cap, image, (W // 2 - w // 2, H // 2 - h // 2))
        banners[name] = (wrong, compared)
    shown = [name for name, (wrong, _) in banners.items() if wrong == 0]
    if banner is not None:
        want = [] if banner == "none" else [banner]
        if shown != want:
            raise Failed(f"banners shown: {shown or 'none'}, expected {banner} "
                         f"(mismatching pixels: {({n: w for n, (w, _) in banners.items()})})")
    found.append(f"banner {shown[0] if shown else 'none'}")
    if note is not None:
        if not shown:
            raise Failed("no banner to find a note under")
        h = load(f"{run_dir}/{shown[0]}.bmp").size[1]
        y0 = H // 2 - h // 2 + h + 4
        # White text with a black shadow, one line of the 8-pixel font.
        white, shade = text_line(pc, y0)
        if white < 40 or shade < 20:
            raise Failed(f"no line of text under the banner ({white} white and {shade} black pixels in rows {y0}..)")
        found.append(f"a note under the banner ({white} white pixels)")
    if show_line is not None:
        # The menu's show says what it is along the bottom, or says nothing.
        white, shade = text_line(pc, SHOW_LINE_Y)
        if (show_line == "yes") != (white >= 100 and shade >= 50):
            raise Failed(f"the show's line is {'not ' if show_line == 'yes' else ''}there "
                         f"({white} white and {shade} black pixels in rows {SHOW_LINE_Y}..)")
        found.append(f"the show's line {'there' if show_line == 'yes' else 'not there'}")
    print("game: " + ", ".join(found))


def check_shots(before_path, after_path, run_dir):
    before, after = picture(before_path), picture(after_path)
    laser = load(f"{run_dir}/laser.bmp")
    colours = set(laser.crop((0, 0, 16, 16)).getdata()) - {MASK}  # the player's shots
    pa = after.load()
    # Ahead of the robot: above its sprite, within a robot's width or so of the middle.
    ahead = [(x, y) for x, y in differing(before, after, (FOCUS_X - 60, 0, FOCUS_X + 60, FOCUS_Y - ROBOT // 2))
             if pa[x, y] in colours]
    if len(ahead) < 10:
        raise Failed(f"only {len(ahead)} new pixels of the player's shot colours ahead of the robot")
    top = min(y for _, y in ahead)
    print(f"shots: {len(ahead)} new shot pixels ahead of the robot, the farthest at y {top}")


def check_counter(with_path, without_path):
    on, off = picture(with_path), picture(without_path)
    changed = differing(on, off)
    if not changed:
        raise Failed("the pictures with and without the frame counter are the same")
    po = on.load()
    outside = [(x, y) for x, y in changed if y >= 8 or x < W - 64]
    if outside:
        raise Failed(f"{len(outside)} pixels differ away from the top right corner, e.g. {outside[:3]}")
    grey = [(x, y) for x, y in changed if po[x, y] == COUNTER_GREY]
    if len(grey) < 15 or max(x for x, _ in grey) < W - 8:
        raise Failed(f"{len(grey)} grey text pixels, not right-aligned at the top right")
    print(f"counter: {len(grey)} grey text pixels at the top right, ending at x {max(x for x, _ in grey)}")


def check_picture(path, out, scale, x, y):
    image = load(path)
    k, x, y = int(scale), int(x), int(y)
    iw, ih = image.size
    try:
        if k < 1 or x < 0 or y < 0 or x + W * k > iw or y + H * k > ih:
            raise Failed(f"{path} is {iw}x{ih}: no room for the picture at scale {k} from ({x}, {y})")
        region = image.crop((x, y, x + W * k, y + H * k))
        small = region.resize((W, H), Image.NEAREST)
        wrong = ImageChops.difference(small.resize(region.size, Image.NEAREST), region).getbbox()
        if wrong:
            bx, by = x + wrong[0] // k * k, y + wrong[1] // k * k
            raise Failed(f"the {k}x{k} block at ({bx}, {by}) is not one pixel scaled")
        border = [(0, 0, iw, y), (0, y + H * k, iw, ih), (0, y, x, y + H * k), (x + W * k, y, iw, y + H * k)]
        for box in border:
            if box[2] > box[0] and box[3] > box[1]:
                lit = image.crop(box).getbbox()
                if lit:
                    raise Failed(f"the border is not black: something at ({box[0] + lit[0]}, {box[1] + lit[1]})")
    except Failed:
        write_capture(path)  # for a look at what was wrong
        raise
    save(small, out)
    print(f"picture: every pixel a {k}x{k} block from ({x}, {y}), black around it" if k > 1 or (iw, ih) != (W, H)
          else "picture: 1:1")


def check_contains(screen_path, picture_path):
    screen, pic = load(screen_path), load(picture_path)
    sw, sh = screen.size
    pw, ph = pic.size
    rows = [screen.crop((0, y, sw, y + 1)).tobytes() for y in range(sh)]
    first = pic.crop((0, 0, pw, 1)).tobytes()
    for y in range(sh - ph + 1):
        at = rows[y].find(first)
        while at >= 0:
            if at % 3 == 0:
                x = at // 3
                if screen.crop((x, y, x + pw, y + ph)).tobytes() == pic.tobytes():
                    print(f"contains: the picture at ({x}, {y})")
                    return
            at = rows[y].find(first, at + 1)
    raise Failed(f"{picture_path} does not show anywhere in {screen_path}")


# One connection per X display, kept across the checks of a server.
_displays = {}


def x_display():
    from Xlib import display

    name = os.environ.get("DISPLAY", "")
    if name not in _displays:
        _displays[name] = display.Display(name)
    return _displays[name]


def forget_displays():
    for dpy in _displays.values():
        with contextlib.suppress(Exception):
            dpy.close()
    _displays.clear()
    if _xlib is not None:
        _xlib.forget()


class _XImage(ctypes.Structure):
    """The head of Xlib's XImage, as far as a capture reads it."""
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int),
                ("red_mask", ctypes.c_ulong), ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong)]


class _Xlib:
    """libX11 itself, for the pixels of a capture: python-xlib gathers a
    reply by joining its pieces over and over, which for the 33 MB of a
    3840x2160 window took a minute and more on a busy machine."""

    def __init__(self):
        self.lib = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        self.lib.XOpenDisplay.restype = ctypes.c_void_p
        self.lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.lib.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.lib.XGetImage.restype = ctypes.POINTER(_XImage)
        self.lib.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                       ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.lib.XDestroyImage.argtypes = [ctypes.POINTER(_XImage)]
        self.lib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        # An X error (a window gone meanwhile) would otherwise end the process.
        handler_type = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
        self.handler = handler_type(self._note_error)
        self.lib.XSetErrorHandler.restype = ctypes.c_void_p
        self.lib.XSetErrorHandler.argtypes = [handler_type]
        self.lib.XSetErrorHandler(self.handler)
        self.errors = 0
        self.displays = {}

    def _note_error(self, _display, _event):
        self.errors += 1
        return 0

    def forget(self):
        for dpy in self.displays.values():
            self.lib.XCloseDisplay(dpy)
        self.displays.clear()

    def window_picture(self, window, width, height):
        """The window's pixels in a 24-bit true-colour visual, 32 bits each,
        as an RGB image; None when the server refused."""
        name = os.environ.get("DISPLAY", "")
        if name not in self.displays:
            dpy = self.lib.XOpenDisplay(name.encode())
            if not dpy:
                return None
            self.displays[name] = dpy
        dpy = self.displays[name]
        self.errors = 0
        image = self.lib.XGetImage(dpy, window, 0, 0, width, height, 0xFFFFFFFF, 2)  # ZPixmap
        self.lib.XSync(dpy, 0)
        if not image or self.errors:
            if image:
                self.lib.XDestroyImage(image)
            return None
        try:
            head = image.contents
            if (head.width, head.height, head.bits_per_pixel) != (width, height, 32):
                return None
            data = ctypes.string_at(head.data, head.bytes_per_line * height)
            return Image.frombuffer("RGB", (width, height), data, "raw", "BGRX", head.bytes_per_line, 1)
        finally:
            self.lib.XDestroyImage(image)


_xlib = None
# The test library's bound on any wait, which it hands to the server.
IMPORT_TIMEOUT = int(os.environ.get("WAIT_LIMIT", "60"))


def capture(window, out):
    """Straight from the X server where the window is true colour; other
    visuals (and any trouble) go through ImageMagick's import."""
    global _xlib
    from Xlib import X

    try:
        dpy = x_display()
        win = dpy.create_resource_object("window", int(window, 0))
        geometry = win.get_geometry()
        visual_id = win.get_attributes().visual
        masks = [(v.red_mask, v.blue_mask) for d in dpy.screen().allowed_depths for v in d.visuals
                 if v.visual_id == visual_id]
        formats = {f.depth: f.bits_per_pixel for f in dpy.display.info.pixmap_formats}
        if (geometry.depth == 24 and formats.get(24) == 32 and dpy.display.info.image_byte_order == X.LSBFirst
                and masks == [(0xFF0000, 0xFF)]):
            if _xlib is None:
                _xlib = _Xlib()
            image = _xlib.window_picture(int(window, 0), geometry.width, geometry.height)
            if image is not None:
                keep_capture(image, out)
                return
    except Exception:  # noqa: BLE001 - a closed display or a gone window: import says what is wrong
        forget_displays()
    _unwritten.pop(out, None)
    try:
        # import has been seen to wait for ever on a window that went away.
        result = subprocess.run(["import", "-window", window, out], stdout=subprocess.DEVNULL,
                                stderr=subprocess.PIPE, text=True, timeout=IMPORT_TIMEOUT)
    except subprocess.TimeoutExpired:
        raise Failed(f"capture of window {window}: import gave no picture in {IMPORT_TIMEOUT} s") from None
    if result.returncode != 0:
        raise Failed(f"capture of window {window}: {result.stderr.strip() or 'import failed'}")


def close_window(args):
    """xdotool's windowclose destroys the window instead, which no program
    can answer; a window manager asks the top-level window to close."""
    from Xlib import X, protocol

    only_find = args[:1] == ["--top-level"]
    if only_find:
        args = args[1:]
    if len(args) != 1:
        raise Failed("close-window [--top-level] WINDOW")
    dpy = x_display()
    root = dpy.screen().root
    window = dpy.create_resource_object("window", int(args[0], 0))
    while True:
        parent = window.query_tree().parent
        if parent is None or parent.id == root.id:
            break
        window = parent
    if not only_find:
        wm_protocols = dpy.intern_atom("WM_PROTOCOLS")
        wm_delete = dpy.intern_atom("WM_DELETE_WINDOW")
        event = protocol.event.ClientMessage(
            window=window, client_type=wm_protocols, data=(32, [wm_delete, X.CurrentTime, 0, 0, 0]))
        window.send_event(event, event_mask=X.NoEventMask)
        dpy.sync()
    print(hex(window.id))


def viewable_windows():
    """Every viewable window on the screen as (id, width, height, top-level),
    in a walk that visits each window before its children; windows that go
    away meanwhile are left out."""
    from Xlib import X, error

    found = []

    def walk(window, top_level):
        try:
            children = window.query_tree().children
        except error.XError:
            return
        for child in children:
            try:
                if child.get_attributes().map_state != X.IsViewable:
                    continue
                geometry = child.get_geometry()
            except error.XError:
                continue
            found.append((child.id, geometry.width, geometry.height, top_level))
            walk(child, False)

    walk(x_display().screen().root, True)
    return found


def find_window(width, height):
    """Of the viewable windows of WIDTH x HEIGHT that are not top-level, the
    last one in the walk: the innermost, the one the picture is drawn in.
    The library draws in a window inside one of its own, never in a
    top-level one: the full screen's outer window, which takes no keys, is
    mapped empty just before the picture window moves into it, and must not
    be taken for it then."""
    want = (int(width), int(height))
    windows = viewable_windows()
    sizes = ["%dx%d" % (w, h) for _, w, h, _ in windows]
    found = None
    for window, w, h, top_level in windows:
        if (w, h) == want and not top_level:
            found = window
    if found is None:
        raise Failed(f"no picture window of {want[0]}x{want[1]} among the visible windows ({' '.join(sizes) or 'none'})")
    print(hex(found))


def list_windows():
    for window, width, height, _ in viewable_windows():
        print(hex(window), width, height)


def screen_size():
    geometry = x_display().screen().root.get_geometry()
    print(geometry.width, geometry.height)


def window_origin(window):
    dpy = x_display()
    root = dpy.screen().root
    where = root.translate_coords(dpy.create_resource_object("window", int(window, 0)), 0, 0)
    print(where.x, where.y)


def pointer():
    where = x_display().screen().root.query_pointer()
    print(where.root_x, where.root_y)


def focused_item(path):
    """The first item whose pill, just above its label, is not the opaque grey
    of an item without the focus; -1 when all are."""
    image = load(path)
    for k in range(PILLS):
        if image.getpixel((160, PILL_TOP - 2 + PILL_STEP * k)) != GREY_PILL:
            print(k)
            return
    print(-1)


def check_cursor():
    """The desktop's arrow, not the library's invisible one: enough opaque
    pixels, dark and light, to be seen on any background."""
    dpy = x_display()
    dpy.xfixes_query_version()
    image = dpy.xfixes_get_cursor_image(None)
    argb = image.cursor_image
    opaque = [p for p in argb if (p >> 24) >= 0x80]
    dark = sum(1 for p in opaque if ((p >> 16) & 255) + ((p >> 8) & 255) + (p & 255) < 3 * 96)
    light = len(opaque) - dark
    print(f"the pointer: {image.width}x{image.height}, {len(opaque)} opaque pixels ({dark} dark, {light} light)")
    if len(opaque) < 20 or dark == 0 or light == 0:
        raise Failed("the pointer shows no arrow")


def check_managed_fullscreen(window):
    """The window the program asked for (the ancestor with a WM_CLASS), held
    in full screen and active by the window manager."""
    from Xlib import Xatom

    dpy = x_display()
    root = dpy.screen().root
    client = dpy.create_resource_object("window", int(window, 0))
    while client.get_wm_class() is None:
        parent = client.query_tree().parent
        if parent is None or parent.id == root.id:
            raise Failed(f"no window with a WM_CLASS holds {window}")
        client = parent
    state = client.get_full_property(dpy.intern_atom("_NET_WM_STATE"), Xatom.ATOM)
    names = [dpy.get_atom_name(a) for a in (state.value if state else [])]
    active = root.get_full_property(dpy.intern_atom("_NET_ACTIVE_WINDOW"), Xatom.WINDOW)
    active_id = active.value[0] if active and len(active.value) else 0
    print(f"window {hex(client.id)}: _NET_WM_STATE {' '.join(names) or 'empty'}; active window {hex(active_id)}")
    if "_NET_WM_STATE_FULLSCREEN" not in names:
        raise Failed("the window manager does not hold the window in full screen")
    if active_id != client.id:
        raise Failed("the window is not the active one")


def check_copyright(copyright_path, licence_path, metainfo_path):
    """Lintian reads the machine-readable format only in source packages, so
    the installed file is parsed here."""
    import xml.etree.ElementTree as ET
    from debian.copyright import Copyright

    with open(copyright_path, encoding="utf-8") as f:
        doc = Copyright(f, strict=True)
    header = doc.header
    if header.format != "https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/":
        raise Failed(f"copyright: Format is {header.format!r}")
    if header.upstream_name != "crystalcore":
        raise Failed(f"copyright: Upstream-Name is {header.upstream_name!r}")

    # Every short name needs its text, in its own paragraph or a standalone one.
    texts = {p.license.synopsis: p.license.text for p in doc.all_license_paragraphs()}
    for p in doc.all_files_paragraphs():
        if not p.license.text and not texts.get(p.license.synopsis):
            raise Failed(f"copyright: no text for licence {p.license.synopsis!r}")
    every = [p for p in doc.all_files_paragraphs() if list(p.files) == ["*"]]
    if len(every) != 1 or every[0].license.synopsis != "MIT":
        raise Failed("copyright: no single 'Files: *' paragraph with 'License: MIT'")

    # The same notice and text as LICENSE, whatever the line breaks.
    with open(licence_path, encoding="utf-8") as f:
        lines = f.read().splitlines()
    notice = next(i for i, line in enumerate(lines) if line.startswith("Copyright"))
    if not lines[notice].endswith(" " + every[0].copyright.strip()):
        raise Failed(f"copyright: Copyright {every[0].copyright!r} is not LICENSE's {lines[notice]!r}")
    text = every[0].license.text or texts["MIT"]
    if text.split() != " ".join(lines[notice + 1:]).split():
        raise Failed("copyright: the MIT text differs from LICENSE")

    project_licence = ET.parse(metainfo_path).getroot().findtext("project_license")
    if project_licence != "MIT":
        raise Failed(f"metainfo: project_license is {project_licence!r}")
    print(header.upstream_contact[0])


def read_ticks(pid, offset):
    """The executable's symbol offset, moved by where the kernel loaded a
    position-independent executable."""
    import os

    offset = int(offset, 16)
    if offset == 0:
        raise Failed("no TickCount symbol")
    exe = os.readlink(f"/proc/{pid}/exe")
    with open(exe, "rb") as f:
        f.seek(16)
        position_independent = int.from_bytes(f.read(2), "little") == 3  # ET_DYN
    base = 0
    if position_independent:
        for line in open(f"/proc/{pid}/maps"):
            fields = line.split()
            if len(fields) >= 6 and fields[5] == exe and int(fields[2], 16) == 0:
                base = int(fields[0].split("-")[0], 16)
                break
    with open(f"/proc/{pid}/mem", "rb") as m:
        m.seek(base + offset)
        print(int.from_bytes(m.read(4), "little", signed=True))


# The windows `cover` put over the program's, until `uncover`.
_covers = []


def cover(window, x, y, w, h):
    """Override-redirect, so that no window manager moves it, frames it or
    gives it the focus; mapped once the server has shown it."""
    import time

    from Xlib import X

    dpy = x_display()
    screen = dpy.screen()
    target = dpy.create_resource_object("window", int(window, 0))
    at = screen.root.translate_coords(target, int(x), int(y))
    win = screen.root.create_window(at.x, at.y, int(w), int(h), 0, screen.root_depth,
                                    background_pixel=screen.white_pixel, override_redirect=True,
                                    event_mask=X.ExposureMask)
    win.map()
    dpy.sync()
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        while dpy.pending_events():
            event = dpy.next_event()
            if event.type == X.Expose and event.window.id == win.id:
                _covers.append(win)
                print(f"covered {w}x{h} from ({x}, {y}) of {window}")
                return
        time.sleep(0.02)
    win.destroy()
    dpy.sync()
    raise Failed("the covering window was never shown")


def uncover():
    dpy = x_display()
    for win in _covers:
        win.unmap()
        win.destroy()
    dpy.sync()
    print(f"{len(_covers)} covering windows gone")
    _covers.clear()


def expose(window, x, y, w, h):
    dpy = x_display()
    target = dpy.create_resource_object("window", int(window, 0))
    target.clear_area(int(x), int(y), int(w), int(h), exposures=True)
    dpy.sync()
    print(f"cleared {w}x{h} from ({x}, {y}) of {window}, with an expose")


def main(argv):
    if not argv:
        raise Failed(__doc__)
    check, args = argv[0], argv[1:]
    if check == "close-window":
        return close_window(args)
    if check == "write-captures":
        return write_captures()
    if check == "forget-displays":
        forget_displays()
        return 0
    if check == "copyright":
        return check_copyright(*args)
    if check == "ticks":
        return read_ticks(*args)
    if check == "capture":
        return capture(*args)
    if check == "cursor":
        return check_cursor()
    if check == "find-window":
        return find_window(*args)
    if check == "screen-size":
        return screen_size()
    if check == "windows":
        return list_windows()
    if check == "window-origin":
        return window_origin(*args)
    if check == "pointer":
        return pointer()
    if check == "focused-item":
        return focused_item(*args)
    if check == "managed-fullscreen":
        return check_managed_fullscreen(*args)
    if check == "cover":
        return cover(*args)
    if check == "uncover":
        return uncover()
    if check == "expose":
        return expose(*args)
    if check == "pixel":
        path, x, y = args
        print("%d,%d,%d" % load(path).getpixel((int(x), int(y))))
        return None
    if check == "colours":
        found = load(args[0]).getcolors(2)
        print(len(found) if found else "many")
        return None
    options = {}
    while len(args) >= 2 and args[-2].startswith("--"):
        options[args[-2][2:]] = args[-1]
        args = args[:-2]
    if check == "intro-text":
        check_intro_text(*args)
    elif check == "intro-up":
        check_intro_up(*args, since=options.get("since"))
    elif check == "intro":
        check_intro(*args)
    elif check == "menu":
        check_menu(*args, focus=options.get("focus"), page=options.get("page", "menu"))
    elif check == "game":
        check_game(*args, energy=options.get("energy"), banner=options.get("banner"),
                   player=options.get("player", "upright"), note=options.get("note"),
                   show_line=options.get("show-line"))
    elif check == "shots":
        check_shots(*args)
    elif check == "counter":
        check_counter(*args)
    elif check in ("same", "differ"):
        box = tuple(int(v) for v in options["box"].split(",")) if "box" in options else (0, 0, W, H)
        count = len(differing(picture(args[0]), picture(args[1]), box))
        print(f"{count} pixels differ")
        if (count == 0) != (check == "same"):
            raise Failed(f"the pictures are {'not ' if check == 'same' else ''}the same")
    elif check == "picture":
        check_picture(*args)
    elif check == "contains":
        check_contains(*args)
    else:
        raise Failed(f"unknown check {check}")


def run(argv):
    """One check: its status, its report printed."""
    try:
        main(argv)
        return 0
    except Failed as failure:
        print(failure)
    except (OSError, TypeError, ValueError) as error:
        print(f"{argv[0] if argv else 'checks.py'}: {error}")
    return 1


def serve():
    while True:
        line = sys.stdin.readline()
        if not line:
            return
        fields = line.rstrip("\n").split("\x1f")
        for name, value in (("DISPLAY", fields[0]), ("XAUTHORITY", fields[1] if len(fields) > 1 else "")):
            if value:
                os.environ[name] = value
            else:
                os.environ.pop(name, None)
        fields = fields[1:]
        report = io.StringIO()
        with contextlib.redirect_stdout(report):
            try:
                status = run(fields[1:])
            except Exception as error:  # noqa: BLE001 - one check's trouble must not end the others
                print(f"{fields[1] if len(fields) > 1 else 'checks.py'}: {error!r}")
                forget_displays()
                status = 1
        text = report.getvalue()
        sys.stdout.write(text + ("" if not text or text.endswith("\n") else "\n") + f"\x1e{status}\n")
        sys.stdout.flush()


if __name__ == "__main__":
    if sys.argv[1:] == ["serve"]:
        serve()
    else:
        sys.exit(run(sys.argv[1:]))
