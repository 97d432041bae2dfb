#!/usr/bin/env python3
"""Writes the fuzz targets' seed corpora, fuzz/corpus/<target>/, from the
small inputs below (standard library only). Run it after changing a target's
input layout; --check fails when the committed seeds differ from what it
would write.

Targets that read typed values take them as clang's FuzzedDataProvider
gives them out: text and byte runs from the front of the input, numbers from
its back (the first number read is the last byte, most significant byte
first)."""

import os
import struct
import sys
import zlib

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")

# fuzz::number's table of extremes, by index (FuzzSupport.h).
EXTREME = {"0": 0, "-0": 1, "1": 2, "3": 3, "16": 4, "20": 5, "100": 6, "1e7": 7, "1e9": 8,
           "1e12": 9, "2^31-1": 10, "2^31": 11, "2^32": 12, "-1": 13, "-2^31-1": 14,
           "1e-320": 15, "1e300": 16, "nan": 17, "inf": 18, "-inf": 19}


class Provider:
    """Builds an input in the order a target reads it."""

    def __init__(self):
        self.front = b""
        self.back = []  # bytes in the order they are read

    def integral(self, value, size):
        self.back += list(value.to_bytes(size, "big"))
        return self

    def extreme(self, name):
        return self.integral(EXTREME[name], 1)

    def small(self, value):
        """A small integer (-64 to 1024) of fuzz::number."""
        return self.integral(100, 1).integral(value + 64, 2)

    def string(self, text):
        """One ConsumeRandomLengthString: a backslash doubled, ended by "\\ "."""
        self.front += text.replace(b"\\", b"\\\\") + b"\\ "
        return self

    def rest(self, data):
        self.front += data
        return self

    def bytes(self):
        return self.front + bytes(reversed(self.back))


# --- Images -------------------------------------------------------------------------------------

def png(width, height, color_type, rows):
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    header = struct.pack(">IIBBBBB", width, height, 8, color_type, 0, 0, 0)
    raw = b"".join(b"\0" + row for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw)) +
            chunk(b"IEND", b""))


def jpeg(width, height, components):
    """A baseline JPEG whose every block is flat mid-grey: each block's DC
    difference and its end of block both have the one-bit code 0."""
    def segment(marker, data):
        return bytes([0xFF, marker]) + struct.pack(">H", len(data) + 2) + data
    out = b"\xff\xd8"
    out += segment(0xDB, b"\x00" + bytes([1] * 64))
    sof = struct.pack(">BHHB", 8, height, width, components)
    for c in range(components):
        sof += bytes([c + 1, 0x11, 0])
    out += segment(0xC0, sof)
    one_code = bytes([1] + [0] * 15) + b"\x00"
    out += segment(0xC4, b"\x00" + one_code)  # DC table 0
    out += segment(0xC4, b"\x10" + one_code)  # AC table 0: the end of block only
    sos = bytes([components])
    for c in range(components):
        sos += bytes([c + 1, 0x00])
    out += segment(0xDA, sos + b"\x00\x3f\x00")
    blocks = ((width + 7) // 8) * ((height + 7) // 8) * components
    bits = "00" * blocks
    bits += "1" * (-len(bits) % 8)
    data = bytes(int(bits[i:i + 8], 2) for i in range(0, len(bits), 8))
    return out + data.replace(b"\xff", b"\xff\x00") + b"\xff\xd9"


# --- Shader bytecode ----------------------------------------------------------------------------

def program(fragment, tokens, version=1):
    return bytes([0xA0]) + struct.pack("<I", version) + bytes([0xA1, 1 if fragment else 0]) + \
        b"".join(tokens)


def token(opcode, dest, source1, source2=b"\0" * 8):
    return struct.pack("<I", opcode) + dest + source1 + source2


def dest(kind, index=0, mask=0x0F):
    return struct.pack("<HBB", index, mask, kind)


def source(kind, index=0, swizzle=0xE4):
    return struct.pack("<HBBBBH", index, 0, swizzle, kind, 0, 0)


ATTRIBUTE, CONSTANT, TEMPORARY, OUTPUT, VARYING, SAMPLER = 0, 1, 2, 3, 4, 5
MOV, ADD, MUL, M44, TEX = 0x00, 0x01, 0x03, 0x18, 0x28


def bytecode(vertex, fragment):
    return Provider().rest(vertex + fragment).integral(len(vertex), 2).bytes()


# --- ATF ----------------------------------------------------------------------------------------

def atf(format_byte, log_w, log_h, levels):
    body = b"".join(struct.pack(">I", len(level)) + level for level in levels)
    return b"ATF\0\0\0" + bytes([format_byte, log_w, log_h, len(levels)]) + body


def atf_extended(format_byte, log_w, log_h, levels):
    body = b"".join(struct.pack(">I", len(level)) + level for level in levels)
    return b"ATF\0\0\0\xff\0\0\0\0\0" + bytes([format_byte, log_w, log_h, len(levels)]) + body


FONT = b"""<font><info face="f" size="16"/><common lineHeight="20" base="16"/><chars>
<char id="65" x="0" y="0" width="8" height="10" xoffset="0" yoffset="2" xadvance="9"/>
<char id="66" x="8" y="0" width="8" height="10" xoffset="1" yoffset="2" xadvance="9"/>
<char id="32" x="0" y="0" width="0" height="0" xoffset="0" yoffset="0" xadvance="4"/>
</chars><kernings><kerning first="65" second="66" amount="-2"/></kernings></font>"""

# The flags byte of bitmap_font_fuzz: 1 described font, 2 and 8 alignments
# (left/top when 0), 0x20 auto-scale, 0x40 kerning.
DESCRIBED, AUTO_SCALE, KERNING = 0x01, 0x20, 0x40


def font(flags, width, height, size, leading, text, description=b""):
    p = Provider().integral(flags, 1)
    for n in (width, height, size, leading):
        if isinstance(n, int):
            p.small(n)
        else:
            p.extreme(n)
    return p.string(text).rest(description).bytes()


def text_field(flags, size, width, text):
    p = Provider().integral(flags, 1)
    for n in (size, width):
        if isinstance(n, int):
            p.small(n)
        else:
            p.extreme(n)
    return p.rest(text).bytes()


def byte_program(array, commands):
    p = Provider().integral(len(array), 2).rest(array)
    for value, size in commands:
        p.integral(value, size)
    return p.bytes()


def format_input(first, second, third, fmt):
    p = Provider().string(first)
    if isinstance(second, int):
        p.small(second)
    else:
        p.extreme(second)
    return p.string(third).rest(fmt).bytes()


# --- API sequences (api_sequence_fuzz) ----------------------------------------------------------

class Calls(Provider):
    """A sequence of calls of api_sequence_fuzz (fuzz/api_sequence/Calls.cpp),
    each written in the order the target reads it (every value is a number
    from the back)."""

    # The kinds of fuzz/api_sequence/UserCode.h's Action, by value.
    NOTHING, RAISE, DROP_OBJECT, DROP_OBJECT_AND_RAISE, DROP_JUGGLER, DROP_TEXTURE, \
        DROP_ANIMATABLE, REPLACE_TOUCH_PROCESSOR, UNFLATTEN, DISPOSE_OBJECT, REMOVE_SIBLINGS, \
        RENDER, NEXT_FRAME, ADVANCE, EVENT_LOOP_TURN, LOSE_CONTEXT, DISPOSE_INSTANCE, \
        SET_MULTITOUCH, SET_STAGE_COLOR, SET_VIEWPORT, SWITCH_FONT, REDRAW_TEXT, TOGGLE_BORDER, \
        DRIVE_OWN_JUGGLER, DISPOSE_TEXTURE, CLEAR_RESTORE, OTHER_FRAME, DISPOSE_OTHER, MEASURE, \
        REMOVE_FROM_PARENT, HOST_DRAW, HOST_SET_TEXT, HOST_SET_FILTERS, NESTED, MAKE_INSTANCE, \
        NESTED_AND_RAISE = range(36)
    # MAKE_INSTANCE's slot: bit 0 disposes the instance at once, bit 1 raises
    # after, bit 2 (SHARING) makes it on the instance's native stage.
    KEEP, DISPOSE, KEEP_AND_RAISE, DISPOSE_AND_RAISE = range(4)
    SHARING = 4
    # Indices into the target's tables.
    TIMES = {0: 0, 0.016: 1, 0.05: 2, 0.1: 3, 0.25: 4, 0.5: 5, 1: 6, 3: 7, -1: 8}
    STAGE, ROOT = 0, 1
    # The other instance's stage and root, as containers.
    OTHER_STAGE, OTHER_ROOT = 4, 5
    ADD_BLEND = 2
    QUAD, SPRITE, IMAGE, PIXEL_MASK, TEXT_FIELD, SELF_ANIMATED, CHAIN, HOSTILE_TEXT, PANEL, \
        DEEP_TREE = range(10)
    # The routes of fuzz/api_sequence/Nested.cpp, by value.
    ADVANCE_ROUTE, KEY_ROUTE, RESIZE_ROUTE, NEW_CONTEXT_ROUTE, LOST_CONTEXT_ROUTE, \
        NEW_INSTANCE_ROUTE, TURN_ROUTE, FRAME_ROUTE, TOUCH_ROUTE = range(9)
    # A destructor of a deep tree: its stack in 64 KB steps past the first,
    # the rounding mode it sets (upward, downward, toward zero) and the
    # signal it blocks (SIGUSR1, SIGUSR2), as fuzz/api_sequence/DeepTree.cpp
    # reads them.
    UPWARD, DOWNWARD, TOWARD_ZERO = range(3)
    # Root classes of the other instance.
    NO_ROOT, PLAIN_ROOT, HOSTILE_ROOT = range(3)
    # Direct calls on an instance's parts.
    PROCESSOR_MULTITOUCH, PROCESSOR_DISPOSE, PROCESSOR_ADVANCE, PROCESSOR_CANCEL, \
        JUGGLER_ADVANCE, JUGGLER_PURGE, STAGE_ADVANCE, STAGE_DRAW = range(8)
    MINI_FONT, HOST_FONT, NO_FONT = range(3)
    ADVANCE_OWN, PURGE_OWN, REMOVE_OWN_TWEENS = range(3)
    # Event-loop turns of the instance call, in milliseconds.
    TURNS = {0: 0, 1: 1, 16: 2, 100: 3}

    def u8(self, value):
        return self.integral(value, 1)

    def flag(self, value):
        return self.u8(1 if value else 0)

    def ranged(self, value, low):
        """A ConsumeIntegralInRange of a range below 256."""
        return self.u8(value - low)

    def num(self, value):
        return self.small(value) if isinstance(value, int) else self.extreme(value)

    def act(self, kind=0, slot=0):
        return self.u8(kind).u8(slot)

    def time(self, seconds):
        return self.ranged(self.TIMES[seconds], 0)

    def op(self, index):
        return self.ranged(index, 0)

    def made(self, slot, kind, on_render=(0, 0), on_dispose=(0, 0), first=False):
        return self.op(0).u8(slot).act(*on_render).act(*on_dispose).flag(first).ranged(kind, 0)

    def quad(self, slot, width, height, color, on_render=(0, 0), on_dispose=(0, 0), first=False):
        self.made(slot, self.QUAD, on_render, on_dispose, first)
        return self.num(width).num(height).integral(color, 4)

    def sprite(self, slot, on_render=(0, 0), on_dispose=(0, 0), first=False):
        return self.made(slot, self.SPRITE, on_render, on_dispose, first)

    def text_field(self, slot, width, height, text, font, size, color=0xFFFFFF,
                   on_render=(0, 0)):
        """text, font and size index the target's TEXTS, FONTS and FONT_SIZES."""
        self.made(slot, self.TEXT_FIELD, on_render)
        return self.ranged(width, 0).ranged(height, 0).ranged(text, 0).ranged(font, 0) \
            .ranged(size, 0).integral(color, 4)

    def self_animated(self, slot, drive, on_enter_frame=False):
        return self.made(slot, self.SELF_ANIMATED).u8(drive).flag(on_enter_frame)

    def chain(self, slot, depth):
        return self.made(slot, self.CHAIN).integral(depth - 1, 2)

    def deep_tree(self, slot, depth, *changers):
        """changers: (level, stack_steps, rounding or None, signal or None)."""
        self.made(slot, self.DEEP_TREE).integral(depth - 1, 2).ranged(len(changers), 0)
        for level, stack, rounding, signal in changers:
            how = stack % 7
            if rounding is not None:
                how |= 8 | rounding << 4
            if signal is not None:
                how |= 64 | signal << 7
            self.integral(level, 2).u8(how)
        return self

    @classmethod
    def nested(cls, instance, route):
        """The action that runs the route of a nested instance."""
        return (cls.NESTED, instance + 3 * route)

    def nested_frame(self, pieces, on_render=(0, 0)):
        """pieces: the two actions of each of the three nested instances."""
        self.op(26)
        for first, second in pieces:
            self.act(*first).act(*second)
        return self.act(*on_render)

    def nested_run(self, pieces, route):
        """pieces as for nested_frame; route: (instance, route) run outside any frame."""
        self.op(27)
        for first, second in pieces:
            self.act(*first).act(*second)
        instance, which = route
        return self.u8(instance + 3 * which)

    def filters(self, *filters):
        """Host bitmap filters, each (action, margin)."""
        self.ranged(len(filters), 0)
        for on_apply, margin in filters:
            self.act(*on_apply).ranged(margin, 0)
        return self

    def hostile_text(self, slot, width, text, font, auto_size=False, on_format=(0, 0),
                     filters=()):
        """A text field whose formatText hook acts, with host filters."""
        self.made(slot, self.HOSTILE_TEXT)
        self.act(*on_format).ranged(width, 0).ranged(text, 0).ranged(font, 0).flag(auto_size)
        return self.filters(*filters)

    def panel(self, slot, event_type, on_item_event, items, depth):
        """A panel whose items (and theirs, down to depth) listen to it."""
        self.made(slot, self.PANEL).ranged(event_type, 0).act(*on_item_event)
        return self.ranged(items, 1).ranged(depth, 1)

    def container(self, pick):
        """STAGE, ROOT or ("slot", n)."""
        return self.u8(pick if isinstance(pick, int) else 2 + 4 * pick[1])

    def add(self, parent, child, at=None):
        self.op(2).container(parent).u8(child)
        return self.flag(at is not None).ranged(-1 if at is None else at, -1)

    def remove_from_parent(self, slot, dispose=False):
        return self.op(4).ranged(0, 0).flag(dispose).u8(slot).ranged(-1, -1).ranged(-1, -1)

    def remove_children_of_parent(self, slot, dispose=False):
        return self.op(4).ranged(3, 0).flag(dispose).u8(slot).ranged(0, -1).ranged(-1, -1)

    def sort(self, parent, compare, result=1):
        self.op(5).container(parent).ranged(2, 0).u8(0).ranged(-1, -1).ranged(-1, -1)
        return self.act(*compare).num(result)

    def prop(self, slot, which, value):
        return self.op(6).u8(slot).ranged(which, 0).num(value)

    def blend(self, slot, index):
        return self.op(6).u8(slot).ranged(14, 0).num(0).ranged(index, 0)

    def mask(self, slot, mask_slot):
        return self.op(7).u8(slot).flag(True).u8(mask_slot)

    def filter(self, slot, passes, on_pass=(0, 0), on_create=(0, 0)):
        self.op(8).u8(slot).ranged(1, 0).ranged(passes, 1).num(1).act(*on_pass).act(*on_create)
        return self.num(0).num(0)

    def flatten(self, slot):
        return self.op(9).u8(slot).ranged(2, 0).flag(False)

    def render_texture(self, slot, width, height, persistent=True):
        return self.op(10).u8(slot).ranged(0, 0).ranged(width, -1).ranged(height, -1).flag(persistent)

    def draw_into(self, texture, slot):
        """A pass of the render texture that draws the object in place."""
        return self.op(10).u8(texture).ranged(1, 0).u8(slot).num(0).num(0).flag(False).num(1)

    def draw_bundled(self, slot, block, first, second):
        return self.op(10).u8(slot).ranged(2, 0).act(*block).u8(first).u8(second)

    @staticmethod
    def world_juggler(index):
        return 4 * index + 1

    @staticmethod
    def own_juggler(slot):
        """The juggler of the object in the slot, when it animates itself."""
        return 4 * slot + 2

    INSTANCE_JUGGLER = 0

    def tween(self, juggler, slot, target, prop, seconds, to, repeats=1, on_update=(0, 0),
              on_complete=(0, 0), on_remove=(0, 0), reverse=False):
        self.op(11).u8(juggler).u8(target).u8(slot).ranged(prop, 0).time(seconds).num(to)
        self.ranged(repeats, -1).flag(reverse).act().act(*on_update).act().act(*on_complete).act()
        return self.flag(False).time(0).act(*on_remove).flag(False)

    def delayed(self, juggler, slot, call, seconds, repeats=1, repeating=False):
        self.op(12).u8(juggler).u8(slot).act(*call).time(seconds).ranged(repeats, -1)
        return self.flag(repeating).act()

    def new_juggler(self, slot):
        return self.op(13).u8(slot).ranged(0, 0)

    def advance_juggler(self, juggler, seconds):
        return self.op(13).u8(juggler).ranged(2, 0).time(seconds)

    def drive(self, slot, how, seconds):
        """An object that animates itself drives its own juggler."""
        return self.op(13).u8(0).ranged(6, 0).u8(slot).u8(how).time(seconds)

    def listen(self, lasting, index, event_type, action):
        """On the instance (0), its stage (1) or root (2), or on an object's slot."""
        on = 2 * index if lasting else 2 * index + 1
        return self.op(14).u8(on).ranged(event_type, 0).act(*action)

    def mouse(self, phase, x, y):
        return self.op(15).ranged(0, 0).ranged(x, -8).ranged(y, -8).ranged(phase, 0)

    def replace_processor(self):
        return self.op(15).ranged(4, 0).ranged(0, -8).ranged(0, -8)

    def key(self, code):
        return self.op(15).ranged(2, 0).ranged(0, -8).ranged(0, -8).u8(code)

    def frame(self, seconds=None, render=True):
        how = 1 if seconds is None else (2 if render else 0)
        self.op(17).ranged(how, 0)
        return self.time(seconds) if seconds is not None else self

    def reach(self, parent, index, slot):
        """The parent's child at the index into the slot."""
        return self.op(18).container(parent).ranged(index, -1).u8(slot)

    def text(self, slot, how, *values):
        """A text-field call: 0 text, 1 font, 2 border, 3 redraw, ... (fuzz/api_sequence/Calls.cpp)."""
        self.op(19).u8(slot).ranged(how, 0)
        for value in values:
            self.u8(value)
        return self

    def color_texture(self, slot, color, width, height):
        return self.op(20).u8(slot).ranged(0, 0).act().integral(color, 4).ranged(width, 1) \
            .ranged(height, 1)

    def on_restore(self, slot, action):
        return self.op(20).u8(slot).ranged(1, 0).act(*action)

    def multitouch(self, on):
        return self.op(21).ranged(0, 0).flag(on)

    def stage_color(self, color):
        return self.op(21).ranged(2, 0).integral(color, 4)

    def view_port(self, index):
        return self.op(21).ranged(3, 0).u8(index)

    def lose_context(self):
        return self.op(21).ranged(6, 0)

    def turn(self, ms):
        return self.op(21).ranged(7, 0).ranged(self.TURNS[ms], 0)

    def next_frame(self):
        return self.op(21).ranged(8, 0)

    def drop(self, slot):
        """The world lets go of the slot."""
        return self.op(16).u8(slot).ranged(2, 0).u8(slot)

    def host_field(self, slot, text, auto_size, wrap, width, filters=()):
        """text and auto_size index the host tables of fuzz/api_sequence/Host.cpp."""
        self.op(22).u8(slot).ranged(0, 0).u8(text).u8(auto_size).flag(wrap).ranged(width, 0)
        return self.filters(*filters)

    def host_draw(self, slot, bitmap):
        return self.op(22).u8(slot).ranged(1, 0).u8(bitmap)

    def host_text(self, slot):
        return self.op(22).u8(slot).ranged(2, 0)

    def host_filters(self, slot, *filters):
        return self.op(22).u8(slot).ranged(3, 0).filters(*filters)

    def text_engine(self, on_draw, hostile=True):
        return self.op(22).u8(0).ranged(5, 0).act(*on_draw).flag(hostile)

    def own_bytes(self, grow, position, read=False):
        return self.op(22).u8(0).ranged(6, 0).ranged(grow, 0).ranged(position, 0).flag(read)

    def make_other(self, root, on_construct=(0, 0)):
        return self.op(23).ranged(0, 0).ranged(root, 0).act(*on_construct)

    def other_frame(self):
        return self.op(23).ranged(1, 0)

    def other_next_frame(self):
        return self.op(23).ranged(2, 0)

    def other_root_class(self, root, on_construct=(0, 0)):
        return self.op(23).ranged(3, 0).ranged(root, 0).act(*on_construct)

    def dispose_other(self):
        return self.op(23).ranged(4, 0)

    def part(self, other, how, *values):
        """A direct call on a part of the instance (or the other one); a time is
        given as an index into TIMES."""
        self.op(24).flag(other).ranged(how, 0)
        for value in values:
            self.u8(value)
        return self

    def measure_container(self, pick, how=0):
        return self.op(25).flag(True).u8(how).container(pick)

    def measure_object(self, slot, how=0):
        return self.op(25).flag(False).u8(how).u8(slot)


# The event types of api_sequence_fuzz, by index.
ADDED, ADDED_TO_STAGE, REMOVED, REMOVED_FROM_STAGE, ENTER_FRAME, TOUCH, KEY_DOWN, RENDER, FLATTEN, \
    REMOVE_FROM_JUGGLER, CUSTOM = range(11)


def sequences():
    c = Calls
    seeds = {}
    # A frame whose last child raises after queuing its quad into the second
    # batch, then one without it and the green quad, with a second batch again.
    seeds["raising_child"] = (
        c().quad(0, 16, 16, 0xFF0000).add(c.ROOT, 0)
        .quad(1, 16, 16, 0x00FF00).prop(1, 0, 40).blend(1, c.ADD_BLEND).add(c.ROOT, 1)
        .quad(2, 8, 8, 0x0000FF, on_render=(c.RAISE, 2)).prop(2, 1, 40).blend(2, c.ADD_BLEND)
        .add(c.ROOT, 2)
        .frame().remove_from_parent(1).remove_from_parent(2)
        .quad(3, 8, 8, 0x0000FF).prop(3, 1, 48).blend(3, c.ADD_BLEND).add(c.ROOT, 3)
        .frame().bytes())
    # A masked quad whose mask raises while it is drawn.
    seeds["raising_mask"] = (
        c().quad(0, 32, 32, 0xFF0000).add(c.ROOT, 0).quad(1, 16, 16, 0xFFFFFF, on_render=(c.RAISE, 1))
        .mask(0, 1).frame().remove_from_parent(0).frame().bytes())
    # A delayed call on a juggler that drops the juggler, advanced directly.
    seeds["juggler_dropped"] = (
        c().new_juggler(0).delayed(c.world_juggler(0), 0, (c.DROP_JUGGLER, 0), 0.05)
        .advance_juggler(c.world_juggler(0), 0.1).frame(0.1).bytes())
    # A drawing block that drops its render texture.
    seeds["render_texture_dropped"] = (
        c().render_texture(0, 32, 32).quad(0, 16, 16, 0xFF00FF).add(c.ROOT, 0)
        .draw_bundled(0, (c.DROP_TEXTURE, 0), 0, 0).frame().bytes())
    # A key listener on the stage, ahead of the processor's own, that replaces the processor.
    seeds["touch_processor_replaced"] = (
        c().listen(True, 1, KEY_DOWN, (c.REPLACE_TOUCH_PROCESSOR, 0)).replace_processor().key(65)
        .frame(0.016)
        .mouse(0, 10, 10).frame(0.016).bytes())
    # A sort whose compare drops the container; removal and disposal through the raw parent.
    seeds["container_dropped"] = (
        c().sprite(0).add(c.ROOT, 0).quad(1, 8, 8, 0xFFFFFF).add(("slot", 0), 1)
        .quad(2, 8, 8, 0x00FFFF, on_dispose=(c.DROP_OBJECT, 0)).add(("slot", 0), 2)
        .sort(("slot", 0), (c.DROP_OBJECT, 0)).frame()
        .sprite(0).add(c.ROOT, 0).quad(1, 8, 8, 0xFFFFFF).add(("slot", 0), 1)
        .listen(False, 1, REMOVED, (c.DROP_OBJECT, 0)).remove_children_of_parent(1, True)
        .frame().bytes())
    # Tweens and repeated calls whose callbacks raise.
    seeds["tween_and_call_raise"] = (
        c().quad(0, 8, 8, 0xFFFF00).add(c.ROOT, 0)
        .tween(0, 0, 0, 0, 0.1, 30, repeats=2, on_update=(c.RAISE, 0))
        .delayed(0, 1, (c.RAISE, 0), 0.1, repeats=3, repeating=True)
        .frame(0.05).frame(0.1).frame(0.1).frame(0.5).bytes())
    # A flattened sprite whose filtered child unflattens it while it compiles.
    seeds["unflatten_while_compiling"] = (
        c().sprite(0).add(c.ROOT, 0).quad(1, 8, 8, 0xFF0000, on_render=(c.UNFLATTEN, 0))
        .filter(1, 2).add(("slot", 0), 1).flatten(0).frame().bytes())
    # A touch on a quad whose listener disposes and drops it.
    seeds["touch_drops"] = (
        c().quad(0, 32, 32, 0x808080).add(c.ROOT, 0)
        .listen(False, 0, TOUCH, (c.DROP_OBJECT, 0)).mouse(0, 5, 5).frame(0.016)
        .mouse(2, 5, 5).frame(0.016).bytes())
    # A bordered bitmap-font field whose border sprite user code reaches by
    # index and gives a child of its own, then a host-font field; both drawn.
    seeds["text_border_reached"] = (
        c().text_field(0, 40, 20, 2, c.MINI_FONT, 2).add(c.ROOT, 0).text(0, 2, 1)
        .reach(("slot", 0), 0, 1).sprite(2).add(("slot", 1), 2, at=1).text(0, 0, 1).frame()
        .text_field(3, 60, 20, 1, c.HOST_FONT, 3).prop(3, 1, 30).add(c.ROOT, 3).frame()
        .text(3, 1, c.MINI_FONT).frame().bytes())
    # A field whose own "added" listeners switch its font and redraw it while
    # it redraws, and set its border.
    seeds["text_listeners_call_back"] = (
        c().text_field(0, 40, 20, 1, c.MINI_FONT, 2)
        .listen(False, 0, ADDED, (c.TOGGLE_BORDER, 0)).add(c.ROOT, 0).frame()
        .text_field(1, 40, 20, 1, c.HOST_FONT, 2)
        .listen(False, 1, ADDED, (c.SWITCH_FONT, 1)).add(c.ROOT, 1).frame()
        .listen(False, 1, ADDED, (c.REDRAW_TEXT, 1)).text(1, 0, 2).frame().bytes())
    # Frames begun from inside frames: a mask's drawing renders, a render
    # listener advances, a child turns the event loop.
    seeds["nested_frames"] = (
        c().quad(0, 32, 32, 0xFF0000).add(c.ROOT, 0)
        .quad(1, 16, 16, 0xFFFFFF, on_render=(c.RENDER, 0), first=True).mask(0, 1).frame()
        .listen(True, 0, RENDER, (c.ADVANCE, 0)).frame()
        .quad(2, 8, 8, 0x00FF00, on_render=(c.EVENT_LOOP_TURN, 1)).add(c.ROOT, 2).frame()
        .quad(3, 8, 8, 0x0000FF, on_render=(c.NEXT_FRAME, 0)).add(c.ROOT, 3).frame().bytes())
    # An object that owns its juggler and tweens itself, its outside owners
    # letting go as the tween ends; driven by its owner's code, then purged.
    seeds["self_animated"] = (
        c().self_animated(0, c.ADVANCE_OWN).add(c.ROOT, 0)
        .tween(c.own_juggler(0), 0, 0, 0, 0.1, 30, on_complete=(c.DROP_OBJECT, 0),
               on_remove=(c.DROP_ANIMATABLE, 0))
        .drive(0, c.ADVANCE_OWN, 0.5).frame(0.1)
        .self_animated(1, c.PURGE_OWN, on_enter_frame=True).add(c.ROOT, 1)
        .tween(c.own_juggler(1), 1, 1, 1, 1, 0).remove_from_parent(1)
        .frame(0.1).drive(1, c.PURGE_OWN, 0.1).bytes())
    # Filters whose set-up runs user code, textures whose restore does, and a
    # lost context that runs both again.
    seeds["lost_context"] = (
        c().quad(0, 16, 16, 0xFF0000).add(c.ROOT, 0).filter(0, 1, on_create=(c.RAISE, 0))
        .filter(0, 2, on_create=(c.DROP_TEXTURE, 1)).color_texture(0, 0xFF00FF00, 8, 8)
        .on_restore(0, (c.DROP_OBJECT, 1)).color_texture(1, 0xFF0000FF, 4, 4)
        .on_restore(1, (c.CLEAR_RESTORE, 1)).frame().lose_context().frame().turn(16).frame()
        .bytes())
    # A filter whose set-up disposes the instance it is set up on; the next
    # call finds a new instance.
    seeds["filter_disposes_instance"] = (
        c().quad(0, 16, 16, 0xFF0000).add(c.ROOT, 0)
        .filter(0, 1, on_create=(c.DISPOSE_INSTANCE, 0)).frame().add(c.ROOT, 0).frame().bytes())
    # A filtered quad off the stage (so it outlives its instance) on an
    # instance whose context is lost and which is disposed before its layer
    # answers: the answer comes in the new instance's first turns, and the
    # filter's set-up, run again for the old layer, raises there (the new
    # instance has no context yet).
    seeds["instance_replaced_while_context_returns"] = (
        c().quad(0, 16, 16, 0xFF0000).filter(0, 1).lose_context().op(21).ranged(9, 0)
        .quad(1, 8, 8, 0x00FF00).add(c.ROOT, 1).frame().bytes())
    # The instance's setters, called by listeners while the parts they
    # forward to are replaced: the processor while multitouch is simulated.
    seeds["instance_setters"] = (
        c().multitouch(True).listen(True, 1, REMOVED, (c.REPLACE_TOUCH_PROCESSOR, 0))
        .listen(True, 2, ADDED, (c.SET_MULTITOUCH, 1)).quad(0, 8, 8, 0xFFFFFF).add(c.ROOT, 0)
        .stage_color(0x102030).view_port(1).frame().view_port(0).next_frame()
        .listen(True, 0, RENDER, (c.SET_STAGE_COLOR, 9)).frame().multitouch(False).frame()
        .bytes())
    # Panels whose items listen to them through raw pointers, nested, and go
    # with their panel: on their own, and as part of a tree let go of.
    seeds["panels_go"] = (
        c().panel(0, ENTER_FRAME, (c.NOTHING, 0), 2, 3).add(c.ROOT, 0).frame(0.016)
        .remove_from_parent(0).drop(0)
        .sprite(1).panel(2, CUSTOM, (c.RAISE, 0), 3, 2).add(("slot", 1), 2)
        .add(c.ROOT, 1).frame(0.016).drop(2).remove_from_parent(1).drop(1).bytes())
    # A panel whose item, listening to it for "enterFrame", is itself the
    # panel of an item that does the same; the panel's listener drops it in
    # the broadcast, which holds both until it ends.
    seeds["panel_dropped_in_broadcast"] = (
        c().panel(0, ENTER_FRAME, (c.DROP_OBJECT, 0), 1, 2).add(c.ROOT, 0).frame(0.016).bytes())
    # Frames of two instances nested in each other: from the instance's
    # "render" listener, from a drawing in its tree, from one in the other's;
    # each instance's own frames checked after.
    seeds["nested_instances"] = (
        c().make_other(c.PLAIN_ROOT).quad(0, 16, 16, 0xFF0000).add(c.OTHER_ROOT, 0)
        .listen(True, 0, RENDER, (c.OTHER_FRAME, 0)).frame().other_frame()
        .quad(1, 8, 8, 0x00FF00, on_render=(c.OTHER_FRAME, 1)).add(c.ROOT, 1).frame().frame()
        .quad(2, 8, 8, 0x0000FF, on_render=(c.RENDER, 0)).prop(2, 0, 30).add(c.OTHER_ROOT, 2)
        .other_frame().frame().other_frame().bytes())
    # A key and a resize on the other instance's native stage, from drawings
    # in the instance's tree: its frame is checked after each.
    seeds["other_input_in_frame"] = (
        c().make_other(c.PLAIN_ROOT).quad(0, 8, 8, 0xFF0000, on_render=(c.OTHER_FRAME, 2))
        .add(c.ROOT, 0).frame()
        .quad(1, 8, 8, 0x00FF00, on_render=(c.OTHER_FRAME, 3)).prop(1, 0, 30).add(c.ROOT, 1)
        .frame().frame().bytes())
    # A formatText hook that measures another field, on fields rendered by
    # the host.
    seeds["format_text_measures_other"] = (
        c().hostile_text(0, 60, 1, c.HOST_FONT, on_format=(c.MEASURE, 1)).add(c.ROOT, 0)
        .text_field(1, 60, 20, 2, c.HOST_FONT, 3).prop(1, 1, 30).add(c.ROOT, 1).frame()
        .text(0, 6).text(1, 0, 3).frame().bytes())
    # Fields that leave their container, from their formatText hook or their
    # own "added" listener, while the container measures them.
    seeds["text_leaves_while_measured"] = (
        c().sprite(0).add(c.ROOT, 0)
        .hostile_text(1, 60, 1, c.HOST_FONT, on_format=(c.DROP_OBJECT, 1)).add(("slot", 0), 1)
        .measure_container(("slot", 0)).frame()
        .text_field(2, 60, 20, 2, c.HOST_FONT, 3).add(("slot", 0), 2)
        .listen(False, 2, ADDED, (c.REMOVE_FROM_PARENT, 2)).measure_container(("slot", 0), 2)
        .hostile_text(3, 40, 2, c.HOST_FONT, auto_size=True, on_format=(c.REMOVE_FROM_PARENT, 3))
        .add(("slot", 0), 3).measure_object(3, 2).frame().bytes())
    # Direct calls on the touch processor while a stage "removed" listener
    # replaces it.
    seeds["processor_replaced_in_its_call"] = (
        c().multitouch(True).listen(True, 1, REMOVED, (c.REPLACE_TOUCH_PROCESSOR, 0))
        .part(False, c.PROCESSOR_MULTITOUCH, 0).frame(0.016)
        .multitouch(True).part(False, c.PROCESSOR_DISPOSE).frame(0.016).bytes())
    # Direct calls on the juggler and the stage while user code disposes the
    # instance.
    seeds["instance_disposed_in_part_call"] = (
        c().delayed(c.INSTANCE_JUGGLER, 0, (c.DISPOSE_INSTANCE, 0), 0.05)
        .part(False, c.JUGGLER_ADVANCE, c.TIMES[0.1])
        .listen(True, 1, ENTER_FRAME, (c.DISPOSE_INSTANCE, 0))
        .part(False, c.STAGE_ADVANCE, c.TIMES[0.1]).frame(0.016).bytes())
    # An instance without a root given a root class once disposed, and called
    # on after.
    seeds["root_class_on_disposed_instance"] = (
        c().make_other(c.NO_ROOT).dispose_other().other_root_class(c.PLAIN_ROOT).turn(16)
        .other_frame().other_next_frame().part(True, c.JUGGLER_ADVANCE, c.TIMES[0.1])
        .part(True, c.PROCESSOR_MULTITOUCH, 1).frame().bytes())
    # An instance whose root's constructor disposes it, called on after.
    seeds["root_disposes_instance"] = (
        c().make_other(c.HOSTILE_ROOT, (c.DISPOSE_OTHER, 0)).other_frame()
        .other_root_class(c.HOSTILE_ROOT, (c.DISPOSE_OTHER, 0)).other_next_frame()
        .part(True, c.STAGE_ADVANCE, c.TIMES[0.1]).frame().bytes())
    # A host filter that draws another field into another bitmap, one that
    # replaces its field's filters, one that raises.
    seeds["host_filters"] = (
        c().host_field(1, 1, 0, False, 40).host_field(0, 3, 1, True, 30, [((c.HOST_DRAW, 1), 1)])
        .host_draw(0, 1).host_filters(0, ((c.RAISE, 0), 0)).host_draw(0, 0)
        .host_filters(0, ((c.HOST_SET_FILTERS, 0), 2), ((c.NOTHING, 0), 0)).host_draw(0, 0)
        .bytes())
    # A text engine whose layouts set the text of their auto-sized field, or
    # raise, as they draw.
    seeds["text_layouts_act"] = (
        c().host_field(0, 1, 1, False, 30).text_engine((c.RAISE, 0)).host_draw(0, 1)
        .text_engine((c.HOST_SET_TEXT, 0)).host_draw(0, 1).text_engine((c.NOTHING, 0), False)
        .bytes())
    # A byte array read into and written from its own bytes.
    seeds["own_bytes"] = c().own_bytes(8, 0, True).own_bytes(40, 8).own_bytes(64, 96).bytes()
    # A framework field whose host filters replace its filters and redraw it.
    seeds["field_filters_act"] = (
        c().hostile_text(0, 60, 1, c.HOST_FONT, filters=[((c.HOST_SET_FILTERS, 1), 1),
                                                          ((c.REDRAW_TEXT, 0), 0)])
        .add(c.ROOT, 0).frame().text(0, 0, 3).frame().bytes())
    # A tree 600 deep whose destructors at levels 100 and 250 use stack and
    # set the rounding mode and block a signal, drawn, then let go.
    seeds["deep_tree_thread_state"] = (
        c().deep_tree(0, 600, (100, 3, c.DOWNWARD, 0), (250, 6, c.UPWARD, 1)).add(c.ROOT, 0)
        .frame().drop(0).deep_tree(1, 300, (10, 6, c.TOWARD_ZERO, None)).drop(1).bytes())
    # Inside the instance's frame, the first nested instance advances: its
    # first delayed call advances the second one, whose code raises; its
    # second delayed call is its own code again.
    seeds["nested_advance_in_frame"] = (
        c().nested_frame([(c.nested(1, c.ADVANCE_ROUTE), (c.NOTHING, 0)),
                          ((c.RAISE, 0), (c.NOTHING, 0)), ((c.NOTHING, 0), (c.NOTHING, 0))],
                         c.nested(0, c.ADVANCE_ROUTE)).bytes())
    # Outside any frame, a native frame of the first nested instance: its
    # first delayed call advances the second one, whose key's code raises,
    # and runs the third one's frame; its second delayed call, its own code
    # again, draws. A touch on the third one advances the second.
    seeds["nested_advance_outside_frame"] = (
        c().nested_run([(c.nested(1, c.ADVANCE_ROUTE), (c.RENDER, 0)),
                        ((c.RAISE, 0), c.nested(2, c.FRAME_ROUTE)),
                        (c.nested(1, c.KEY_ROUTE), (c.NOTHING, 0))], (0, c.FRAME_ROUTE))
        .nested_run([((c.NOTHING, 0), (c.NOTHING, 0)), ((c.NOTHING, 0), (c.NOTHING, 0)),
                     (c.nested(1, c.ADVANCE_ROUTE), (c.NOTHING, 0))], (2, c.TOUCH_ROUTE))
        .bytes())
    # A drawing of the instance makes a nested instance lose its context and
    # turns the event loop; its new context's code advances a second one,
    # whose code makes a third one anew; a key and a resize on a nested
    # stage run in the next frame's drawing.
    seeds["nested_new_context_in_drawing"] = (
        c().nested_frame([(c.nested(1, c.ADVANCE_ROUTE), c.nested(2, c.KEY_ROUTE)),
                          (c.nested(2, c.NEW_INSTANCE_ROUTE), (c.NOTHING, 0)),
                          ((c.NOTHING, 0), c.nested(0, c.RESIZE_ROUTE))])
        .quad(0, 8, 8, 0xFF0000, on_render=c.nested(0, c.NEW_CONTEXT_ROUTE)).add(c.ROOT, 0)
        .frame()
        .quad(1, 8, 8, 0x00FF00, on_render=c.nested(1, c.LOST_CONTEXT_ROUTE)).add(c.ROOT, 1)
        .quad(2, 8, 8, 0x0000FF, on_render=c.nested(1, c.TURN_ROUTE)).add(c.ROOT, 2)
        .frame().bytes())
    # Frames of the instance that raise after another instance's code ran
    # from a drawing: a key on the first nested instance's stage, whose code
    # makes an instance; a touch on the second one's, whose code makes one
    # and disposes it; an instance made, disposed, and the drawing raises.
    seeds["instances_made_in_raising_frames"] = (
        c().nested_frame([((c.MAKE_INSTANCE, c.KEEP), (c.NOTHING, 0)),
                          ((c.MAKE_INSTANCE, c.DISPOSE), (c.NOTHING, 0)),
                          ((c.NOTHING, 0), (c.NOTHING, 0))],
                         (c.NESTED_AND_RAISE, 0 + 3 * c.KEY_ROUTE))
        .quad(0, 8, 8, 0xFF0000, on_render=(c.NESTED_AND_RAISE, 1 + 3 * c.TOUCH_ROUTE))
        .add(c.ROOT, 0).frame(0.1)
        .quad(1, 8, 8, 0x00FF00, on_render=(c.MAKE_INSTANCE, c.SHARING | c.DISPOSE_AND_RAISE))
        .add(c.ROOT, 1, 0).frame().bytes())
    # A render texture's pass outside a frame whose drawing advances a nested
    # instance, whose first delayed call advances a second one.
    seeds["nested_in_render_texture_pass"] = (
        c().nested_frame([(c.nested(1, c.ADVANCE_ROUTE), (c.NOTHING, 0)),
                          ((c.NOTHING, 0), (c.NOTHING, 0)), ((c.NOTHING, 0), (c.NOTHING, 0))])
        .quad(0, 8, 8, 0xFF0000, on_render=c.nested(0, c.ADVANCE_ROUTE))
        .render_texture(0, 16, 16).draw_into(0, 0).bytes())
    # A deep chain of nested sprites, drawn, then let go.
    seeds["deep_chain"] = (
        c().chain(0, 500).add(c.ROOT, 0).frame().remove_from_parent(0)
        .op(16).u8(0).ranged(2, 0).u8(0).frame().bytes())
    # The same deep trees with the thread's stack nearly used up: their
    # walks, drawing and release go on in stack segments.
    seeds["deep_chain_low_on_stack"] = low_on_stack(
        c().chain(0, 500).add(c.ROOT, 0).frame().remove_from_parent(0).drop(0))
    seeds["deep_tree_thread_state_low_on_stack"] = low_on_stack(
        c().deep_tree(0, 600, (100, 3, c.DOWNWARD, 0), (250, 6, c.UPWARD, 1)).add(c.ROOT, 0)
        .frame().drop(0))
    return seeds


def low_on_stack(calls):
    """The calls, run with the thread's stack nearly used up: the target runs
    an input so when its length is 3 modulo 4. Frames of 2 and 3 bytes pad
    the sequence to such a length."""
    while len(calls.bytes()) % 4 != 3:
        if len(calls.bytes()) % 4 == 1:
            calls.frame()
        else:
            calls.frame(0.016)
    return calls.bytes()


def corpora():
    red = bytes([255, 0, 0])
    return {
        "shader_assembly": {
            "vertex_mov": b"\0mov op, va0\nmov v0, va1\n",
            "vertex_m44": b"\0m44 op, va0, vc0\nmov v0, va1",
            "fragment_tex": b"\1tex ft0, v0, fs0 <2d, linear, mipnone, repeat>\nmul oc, ft0, fc0",
            "fragment_v2": b"\3mov ft0, fc0\nife ft0.x, fc1.x\nmov ft0, v0\neif\nmov oc, ft0",
            "relative": b"\0mov vt0, vc[va0.x+4]\nmov op, vt0\n",
        },
        "shader_bytecode": {
            "mov": bytecode(
                program(False, [token(MOV, dest(OUTPUT), source(ATTRIBUTE))]),
                program(True, [token(MOV, dest(OUTPUT), source(CONSTANT))])),
            "m44_tex": bytecode(
                program(False, [token(M44, dest(OUTPUT), source(ATTRIBUTE), source(CONSTANT)),
                                token(MOV, dest(VARYING), source(ATTRIBUTE, 1))]),
                program(True, [token(TEX, dest(TEMPORARY), source(VARYING),
                                     struct.pack("<HBBI", 0, 0, 0, 0x10000000)),
                               token(MUL, dest(OUTPUT), source(TEMPORARY), source(CONSTANT))])),
            "add": bytecode(
                program(False, [token(ADD, dest(TEMPORARY), source(ATTRIBUTE), source(CONSTANT)),
                                token(MOV, dest(OUTPUT), source(TEMPORARY))]),
                program(True, [token(MOV, dest(OUTPUT), source(VARYING, 0, 0x00))])),
        },
        "image_decoder": {
            "png_rgb": png(2, 2, 2, [red * 2, bytes([0, 255, 0, 0, 0, 255])]),
            "png_rgba": png(3, 1, 6, [bytes([1, 2, 3, 128, 4, 5, 6, 0, 7, 8, 9, 255])]),
            "png_grey": png(4, 2, 0, [bytes([0, 64, 128, 255])] * 2),
            "jpeg_grey": jpeg(8, 8, 1),
            "jpeg_colour": jpeg(16, 8, 3),
        },
        "atf": {
            "bgra": b"\0" + atf(0, 1, 1, [bytes([10, 20, 30, 255]) * 4]),
            "bgra_mips": b"\1" + atf(1, 1, 0, [bytes([1, 2, 3, 4]) * 2, bytes([5, 6, 7, 8])]),
            "dxt1": b"\0" + atf(2, 2, 2, [bytes([0x00, 0xF8, 0x1F, 0x00, 0xE4, 0xE4, 0xE4, 0xE4])]),
            "dxt5": b"\2" + atf_extended(4, 2, 2, [bytes([255, 0]) + b"\0" * 6 +
                                                  bytes([0xE0, 0x07, 0, 0, 0, 0, 0, 0])]),
        },
        "bitmap_font": {
            "mini": font(KERNING, 100, 20, "-1", 0, b"Hello, world"),
            "mini_auto": font(AUTO_SCALE | KERNING, 30, 20, 100, 2, b"auto scaled text"),
            "described": font(DESCRIBED | KERNING, 64, 40, 16, 0, b"AB BA\nAAB", FONT),
            "described_auto": font(DESCRIBED | AUTO_SCALE | 0x02 | 0x08, 50, 30, 40, 0,
                                   b"ABAB ABBA BBAA", FONT),
            "huge_box": font(0x2A, "2^31-1", "2^31-1", 20, 0, b"AAAA"),
        },
        "app_descriptor": {
            "application": b"""<?xml version="1.0" encoding="utf-8"?>
<application xmlns="urn:velmora:application:1"><id>fuzz</id>
<initialWindow><title>t</title><depthAndStencil>true</depthAndStencil></initialWindow>
</application>""",
            "no_namespace": b"<application><initialWindow><depthAndStencil>FALSE"
                            b"</depthAndStencil></initialWindow></application>",
            "entities": b"<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;&amp;&#65;<![CDATA[<b>]]></a>",
        },
        "byte_array": {
            "zlib": zlib.compress(b"hello hello hello hello"),
            "reads": byte_program(bytes(range(16)),
                                  [(0, 1), (1, 1), (2, 1), (6, 1), (1, 1), (2, 1), (4, 1),
                                   (3, 4), (3, 1), (0, 1), (2, 4), (8, 1), (5, 4)]),
            "inflate_then_read": byte_program(zlib.compress(bytes(range(64)) * 4),
                                              [(7, 1), (2, 1), (9, 1), (200, 4), (3, 1)]),
            "bad_stream": byte_program(b"\x78\x9c\x01\x02", [(7, 1), (10, 1), (1, 1)]),
            # The rest read from far past the end of an empty array.
            "rest_past_the_end": byte_program(b"", [(4, 1), (143322, 4), (1, 1),
                                                     (3, 1), (1, 1), (0, 4), (0, 4)]),
        },
        "host_text": {
            "plain": text_field(0x00, 12, 100, b"Hello, world"),
            "wrapped": text_field(0x10 | 0x40, 40, 100, b"WWWW words that wrap around"),
            "html": text_field(0x80 | 0x20 | 0x10, 14, 200,
                               b"<p align='center'><font size='20' color='#ff0000'>big</font> "
                               b"<b>bold</b> <i>it</i> <u>u</u><br/>&lt;&amp;&gt;</p>"),
            "large": text_field(0x12, 1000, "0", b"W" * 40),
        },
        "format_string": {
            "three": format_input(b"began", 3, b"x", b"Touch {0}: phase={1} {2}"),
            "nested": format_input(b"{1}", "nan", b"$&", b"{0}{2}{0}"),
            "repeated": format_input(b"{0}", "-inf", b"", b"{0}{0}{0}{1}{3}{"),
        },
        "api_sequence": sequences(),
        "runner_options": {
            "headless": b"--headless\0--frames\0003\0--png\0out.png",
            "window": b"--size\0800x600\0--show-stats",
            "sized": b"--headless\0--size\00016384x1024\0--png\0a\0--frames\0002147483647",
        },
    }


def main():
    check = "--check" in sys.argv[1:]
    stale = []
    for target, seeds in corpora().items():
        folder = os.path.join(ROOT, target)
        wanted = {name: data for name, data in seeds.items()}
        present = set(os.listdir(folder)) if os.path.isdir(folder) else set()
        if check:
            for name, data in wanted.items():
                path = os.path.join(folder, name)
                if not os.path.isfile(path) or open(path, "rb").read() != data:
                    stale.append(path)
            stale += [os.path.join(folder, n) for n in present - set(wanted)]
            continue
        os.makedirs(folder, exist_ok=True)
        for name in present - set(wanted):
            os.remove(os.path.join(folder, name))
        for name, data in wanted.items():
            with open(os.path.join(folder, name), "wb") as out:
                out.write(data)
    if stale:
        print("make_corpus: out of date (run python3 fuzz/make_corpus.py):", *stale, sep="\n  ")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
