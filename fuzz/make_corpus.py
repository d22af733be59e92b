#!/usr/bin/env python3
"""Writes the seed inputs in fuzz/corpus/<target>/. Run it again after changing an
input format; the fuzzers' own finds go to build-fuzz/corpus/, never here."""

import pathlib
import shutil

HERE = pathlib.Path(__file__).resolve().parent / "corpus"

PROBE, BOOT_QUERY, FIRMWARE_QUERY, UPDATE_MODE, SELECT, DATA, END = range(7)
FIRMWARE_QUERY_TEXT = b"AT+MCUFIRMWARE?\r\n"
UPDATE_MODE_TEXT = b"AT+MCUFIRMWARE=\r\n"


def checksum_reply(value):
    out = b""
    for i in range(4):
        byte = (value >> (8 * i)) & 0xFF
        out += bytes([0x30 + (byte >> 4), 0x30 + (byte & 0x0F)])
    return out + b"."


def pattern(size, seed=0):
    return bytes((seed + i * 31) % 255 for i in range(size))  # never 0xFF


def write(target, name, data):
    folder = HERE / target
    folder.mkdir(parents=True, exist_ok=True)
    (folder / name).write_bytes(data)


def adapter_reply():
    def seed(name, command, simple, datagram):
        write("adapter_reply", name, bytes([command << 1 | simple]) + datagram)

    seed("probe-plain-ok", PROBE, 0, b"OK")
    seed("probe-echo", PROBE, 1, b".")
    seed("boot-plain", BOOT_QUERY, 0, b"\xfe.")
    seed("boot-echoed", BOOT_QUERY, 1, b"I1.\xfe.")
    seed("firmware-plain", FIRMWARE_QUERY, 0, b"V1000FE\r\n")
    seed("firmware-echoed", FIRMWARE_QUERY, 1, FIRMWARE_QUERY_TEXT + b"V10.0fe\r\n")
    seed("update-mode-echoed", UPDATE_MODE, 1, UPDATE_MODE_TEXT + b"OK\r\n")
    seed("select-plain", SELECT, 0, b"OK\r\n")
    seed("end-echoed", END, 1, b"XOK\r\n")
    seed("block-plain", DATA, 0, checksum_reply(0x10FF00A7))
    # An echoed block reply: 1,024 echo characters, then the 9-character payload.
    seed("block-echoed-1033", DATA, 1, b"0" * 1024 + checksum_reply(0))
    # Lengths around the reply buffer and the link's receive block.
    for size in (0, 1, 127, 128, 129, 2047, 2048, 2049, 4096):
        seed(f"block-echoed-{size}", DATA, 1, pattern(size, size))
        seed(f"probe-plain-{size}", PROBE, 0, pattern(size, size + 1))
    seed("firmware-echoed-65507", FIRMWARE_QUERY, 1, FIRMWARE_QUERY_TEXT + b"V1000FE\r\n" + bytes(65507 - 26))


def update_session():
    VERSION, WORKING_AFTER, BOOT, ECHOES = 1, 2, 4, 8

    def raising_at(write):
        return write << 4

    def seed(name, flags, replies):
        data = bytes([flags])
        for reply in replies:
            data += len(reply).to_bytes(2, "little") + reply
        write("update_session", name, data)

    for boot in (0, BOOT):
        for echoes in (0, ECHOES):
            state = ("boot" if boot else "firmware") + ("-echoed" if echoes else "-plain")
            seed(f"update-working-{state}", WORKING_AFTER | boot | echoes, [])
            seed(f"version-working-{state}", VERSION | WORKING_AFTER | boot | echoes, [])
    seed("detection-plain-firmware", WORKING_AFTER, [b"OK", b"?", b"V1000FE\r\n"])
    seed("detection-echoed-boot", WORKING_AFTER | BOOT | ECHOES, [b".", b"I1.\xfe."])
    seed("device-type-not-hex", WORKING_AFTER, [b"OK", b"?", b"V1000Z1\r\n"])
    seed("device-type-other", WORKING_AFTER, [b"OK", b"?", b"V1000FD\r\n"])
    seed("first-block-wrong", 0, [b"OK", b"?", b"V1000FE\r\n", b"OK\r\n", b"OK\r\n", checksum_reply(0)])
    seed("first-block-echoed-1033", BOOT | ECHOES,
         [b".", b"I1.\xfe.", UPDATE_MODE_TEXT + b"OK\r\n", b"P1.OK\r\n", b"0" * 1024 + checksum_reply(0)])
    seed("select-silent", 0, [b"OK", b"\xfe.", b"OK\r\n", b""])
    for size in (0, 1, 127, 128, 129, 2048, 2049, 4096):
        seed(f"probe-{size}", WORKING_AFTER, [pattern(size, size)])
    # The link fails at the probe, the boot-loader query, the update mode command, the
    # select (while its long time-out is in force), the first block and the end command.
    seed("version-raises-at-probe", VERSION | WORKING_AFTER | raising_at(1), [])
    seed("version-raises-at-boot-query", VERSION | WORKING_AFTER | raising_at(2), [])
    seed("update-raises-at-update-mode", WORKING_AFTER | raising_at(4), [])
    seed("update-raises-at-select", WORKING_AFTER | raising_at(5), [])
    seed("update-raises-at-first-block", WORKING_AFTER | raising_at(6), [])
    seed("update-raises-at-end", WORKING_AFTER | BOOT | raising_at(15), [])


def image_file():
    def image(last_data, device_type=254, size=65536):
        header = pattern(3068, 7)
        region = pattern(max(0, last_data - 3071), 3)
        body = header + bytes([device_type]) + b"\x00\x01\x02" + region
        body += b"\xff" * (65536 - len(body))
        return (body + b"\x00" * size)[:size]

    write("image_file", "region-4096", image(4095))
    write("image_file", "region-5120", image(4096))
    write("image_file", "region-8192", image(8191))
    write("image_file", "region-full", image(65535))
    write("image_file", "region-empty", image(3071))
    write("image_file", "other-device", image(4095, device_type=253))
    write("image_file", "size-65535", image(4095, size=65535))
    write("image_file", "size-65537", image(4095, size=65537))
    write("image_file", "size-0", b"")
    write("image_file", "size-1", b"\xfe")


if __name__ == "__main__":
    shutil.rmtree(HERE, ignore_errors=True)
    adapter_reply()
    update_session()
    image_file()
