#!/usr/bin/env python3
"""Edits a ZIP archive in place at the level of its bytes, keeping every other byte: what a rewrite by
zipfile (zip_edit.py) cannot make, since it writes every entry anew. For archives without ZIP64 records.

usage: zip_bytes_edit.py ARCHIVE EDIT...
  unkeep           every FWKCS MD5 extra field (0x4b46) leaves the central directory: the archive as
                   GO wrote it before it kept each entry's MD5 there
  alter-kept:NAME  the MD5 kept beside NAME differs in its first byte
  copy:FROM=TO     TO's data and CRC-32 become FROM's, whose sizes must be TO's: damage that no CRC-32
                   or size check can see
Names are UTF-8.
"""
import struct
import sys

CENTRAL = b"PK\x01\x02"
END = b"PK\x05\x06"
MD5_FIELD = 0x4B46


def end_record(data):
    """The offset of the end of central directory record: the last one whose comment reaches the end."""
    at = len(data)
    while (at := data.rfind(END, 0, at)) >= 0:
        if at + 22 + struct.unpack_from("<H", data, at + 20)[0] == len(data):
            return at
    sys.exit("no end of central directory record")


def extra_fields(extra):
    fields, at = [], 0
    while at + 4 <= len(extra):
        field_id, size = struct.unpack_from("<HH", extra, at)
        fields.append((field_id, bytearray(extra[at + 4:at + 4 + size])))
        at += 4 + size
    return fields


def read_central(data, offset, count):
    entries = []
    for _ in range(count):
        if data[offset:offset + 4] != CENTRAL:
            sys.exit(f"no central directory entry at {offset}")
        name_length, extra_length, comment_length = struct.unpack_from("<HHH", data, offset + 28)
        name = data[offset + 46:offset + 46 + name_length]
        extra = data[offset + 46 + name_length:offset + 46 + name_length + extra_length]
        comment = data[offset + 46 + name_length + extra_length:offset + 46 + name_length + extra_length + comment_length]
        entries.append({"header": bytearray(data[offset:offset + 46]), "name": name.decode("utf-8"),
                        "fields": extra_fields(extra), "comment": comment})
        offset += 46 + name_length + extra_length + comment_length
    return entries


def central_bytes(entry):
    extra = b"".join(struct.pack("<HH", field_id, len(body)) + body for field_id, body in entry["fields"])
    header = entry["header"]
    struct.pack_into("<H", header, 30, len(extra))
    return bytes(header) + entry["name"].encode("utf-8") + extra + entry["comment"]


def data_offset(data, entry):
    local = struct.unpack_from("<I", entry["header"], 42)[0]
    name_length, extra_length = struct.unpack_from("<HH", data, local + 26)
    return local, local + 30 + name_length + extra_length


def flags_and_sizes(entry):
    flags = struct.unpack_from("<H", entry["header"], 8)[0]
    compressed, size = struct.unpack_from("<II", entry["header"], 20)
    return flags, compressed, size


def copy_data(data, source, target):
    flags_source, source_compressed, source_size = flags_and_sizes(source)
    flags_target, target_compressed, target_size = flags_and_sizes(target)
    if (source_compressed, source_size) != (target_compressed, target_size) or (flags_source | flags_target) & 8:
        sys.exit(f"{source['name']} and {target['name']} differ in size, or have data descriptors")
    _, source_data = data_offset(data, source)
    target_local, target_data = data_offset(data, target)
    data[target_data:target_data + target_compressed] = data[source_data:source_data + source_compressed]
    crc = source["header"][16:20]
    data[target_local + 14:target_local + 18] = crc
    target["header"][16:20] = crc


def main():
    path, edits = sys.argv[1], sys.argv[2:]
    data = bytearray(open(path, "rb").read())
    end = end_record(data)
    count, directory_size, directory_offset = struct.unpack_from("<HII", data, end + 10)
    if count == 0xFFFF or directory_offset == 0xFFFFFFFF:
        sys.exit("an archive with ZIP64 records")
    entries = read_central(data, directory_offset, count)
    by_name = {entry["name"]: entry for entry in entries}
    for edit in edits:
        kind, _, rest = edit.partition(":")
        if kind == "unkeep":
            for entry in entries:
                entry["fields"] = [(field_id, body) for field_id, body in entry["fields"] if field_id != MD5_FIELD]
        elif kind == "alter-kept":
            kept = [body for field_id, body in by_name[rest]["fields"] if field_id == MD5_FIELD]
            if not kept:
                sys.exit(f"{rest} keeps no MD5")
            kept[0][3] ^= 0xFF
        elif kind == "copy":
            source, _, target = rest.partition("=")
            copy_data(data, by_name[source], by_name[target])
        else:
            sys.exit(f"unknown edit {edit}")
    directory = b"".join(central_bytes(entry) for entry in entries)
    end_bytes = bytearray(data[end:])
    struct.pack_into("<I", end_bytes, 12, len(directory))
    open(path, "wb").write(bytes(data[:directory_offset]) + directory + bytes(end_bytes))


if __name__ == "__main__":
    main()
