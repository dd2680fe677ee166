#!/usr/bin/env python3
"""Writes the six stand-in firmware images UDATA9.hex .. UDATAE.hex and standin.sha256.

The stand-ins have the exact shape of the adapter's current image set (bytes, lines,
data bytes and address span per image) so that everything that depends on the set's
shape -- progress steps, byte counters, line lengths -- behaves as with the vendor's
files. Their data is a fixed pseudo-random pattern: it is NOT firmware.

Usage: make_standin_firmware.py [--seed N] [OUTPUT_DIR]   (default: resources/firmware)

--seed gives another pattern of the same shape: a second valid image set that is not the
stand-ins, for checking that a build embeds the files it is given.
"""
import argparse
import hashlib
import pathlib
import sys

MAX_RECORD = 16
DEFAULT_SEED = 0x9E3779B9
END_RECORD = b":00000001FF\r\n"

# name, data segments (first, last address), data records, and the shape the image must
# have: bytes, lines (data records plus the end record), data bytes, span.
IMAGES = [
    ("UDATA9", [(0x0000, 0xFFFF)], 4099, 184372, 4100, 65536, (0x0000, 0xFFFF)),
    ("UDATAA", [(0x0000, 0xFFFF)], 4101, 184398, 4102, 65536, (0x0000, 0xFFFF)),
    ("UDATAB", [(0x0000, 0x7FFF), (0x8028, 0xFFFF)], 4108, 184409, 4109, 65496,
     (0x0000, 0xFFFF)),
    ("UDATAC", [(0x0000, 0x1FF9), (0x2000, 0x256F)], 599, 26956, 600, 9578,
     (0x0000, 0x256F)),
    ("UDATAD", [], 0, 13, 1, 0, None),
    ("UDATAE", [(0xD000, 0xE554), (0xFFE0, 0xFFFF)], 344, 15471, 345, 5493,
     (0xD000, 0xFFFF)),
]


def pattern(seed):
    """64 KiB of xorshift32 output: deterministic on every platform and Python."""
    state = seed
    memory = bytearray(0x10000)
    for address in range(0x10000):
        state ^= (state << 13) & 0xFFFFFFFF
        state ^= state >> 17
        state ^= (state << 5) & 0xFFFFFFFF
        memory[address] = state & 0xFF
    return memory


def aligned_records(segments):
    """(address, length) records that never cross a 16-byte boundary, as linkers write."""
    records = []
    for first, last in segments:
        address = first
        while address <= last:
            length = min(MAX_RECORD - address % MAX_RECORD, last + 1 - address)
            records.append((address, length))
            address += length
    return records


def split_full_records(records, count):
    """Halves evenly spaced full records until there are `count` records."""
    extra = count - len(records)
    if extra <= 0:
        return records
    full = [i for i, (_, length) in enumerate(records) if length == MAX_RECORD]
    step = len(full) // extra
    chosen = set(full[step // 2::step][:extra])
    result = []
    for i, (address, length) in enumerate(records):
        if i in chosen:
            half = length // 2
            result += [(address, half), (address + half, length - half)]
        else:
            result.append((address, length))
    return result


def record_line(address, data):
    fields = bytes([len(data), address >> 8, address & 0xFF, 0x00]) + bytes(data)
    checksum = -sum(fields) & 0xFF
    return (":" + fields.hex().upper() + "%02X\r\n" % checksum).encode("ascii")


def image_text(seed, index, segments, count):
    memory = pattern(seed ^ (index + 1))
    records = split_full_records(aligned_records(segments), count)
    lines = [record_line(a, memory[a:a + n]) for a, n in records]
    return b"".join(lines) + END_RECORD, records


def check_shape(name, text, records, shape):
    size, lines, data_bytes, span = shape
    seen_span = (records[0][0], records[-1][0] + records[-1][1] - 1) if records else None
    seen = (len(text), text.count(b"\n"), sum(n for _, n in records), seen_span)
    if seen != (size, lines, data_bytes, span):
        sys.exit("%s: made %r, wanted %r" % (name, seen, (size, lines, data_bytes, span)))


def main():
    default = pathlib.Path(__file__).resolve().parent.parent / "resources" / "firmware"
    parser = argparse.ArgumentParser(description="Writes the six stand-in firmware images.")
    parser.add_argument("--seed", type=lambda text: int(text, 0), default=DEFAULT_SEED)
    parser.add_argument("out", nargs="?", type=pathlib.Path, default=default)
    args = parser.parse_args()
    # xorshift32 stays at zero from a zero state.
    if not 0 < args.seed < 2**32 or any(args.seed ^ (i + 1) == 0 for i in range(len(IMAGES))):
        parser.error("--seed must be a 32-bit number above %d" % len(IMAGES))
    out = args.out
    out.mkdir(parents=True, exist_ok=True)
    digests = []
    for index, (name, segments, count, *shape) in enumerate(IMAGES):
        text, records = image_text(args.seed, index, segments, count)
        check_shape(name, text, records, shape)
        (out / (name + ".hex")).write_bytes(text)
        # The end record alone is the same in every image set, so it cannot tell a
        # stand-in from the vendor's file and has no digest here.
        if records:
            digests.append("%s  %s.hex\n" % (hashlib.sha256(text).hexdigest(), name))
    (out / "standin.sha256").write_text("".join(digests), encoding="ascii", newline="\n")


if __name__ == "__main__":
    main()
