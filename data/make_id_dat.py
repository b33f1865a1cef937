#!/usr/bin/env python3
"""Writes id.dat: the receivers the configuration program looks for.

Layout: a little-endian 32-bit count (at most 20), then that many 32-bit
ids, each the USB vendor id in the high half and the product id in the low
half. Run it from this folder after changing RECEIVERS.
"""
import struct
import sys

RECEIVERS = [
    (0x2E8A, 0x1000),  # receiver with the vendor-specific report selectors
    (0x2E8A, 0x1001),
]


def main(path="id.dat"):
    assert len(RECEIVERS) <= 20
    data = struct.pack("<I", len(RECEIVERS))
    data += b"".join(struct.pack("<I", (vid << 16) | pid) for vid, pid in RECEIVERS)
    with open(path, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main(*sys.argv[1:])
