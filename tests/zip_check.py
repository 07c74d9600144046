#!/usr/bin/env python3
"""Reads a ZIP archive with Python's zipfile, independently of the code that wrote it, and prints what it
finds, one line for the archive and then one line per entry in central directory order:

  archive comment_hex=.. comment_gbk_hex=.. entry_count=.. bad_entry_hex=..
  entry name_hex=.. flag_bits=.. date_time=Y-M-D_h:m:s crc=.. file_size=.. compress_size=..
        compress_type=.. create_system=.. extract_version=.. external_attr=.. header_offset=.. data_hex=..
        kept_md5=..

Every value is a decimal number or hex digits, so no value holds a space. Texts are hex of UTF-8.
comment_gbk is the comment decoded as GBK, where a byte that is not part of a whole GBK character reads
"\\xNN". bad_entry is the first entry whose inflated data does not match its CRC (zipfile's testzip), or
empty. data_hex is the entry's inflated data for entries of at most 4096 bytes, else empty. kept_md5 is
the MD5 in the entry's central directory extra field 0x4b46 (FWKCS MD5: "MD5" and 16 bytes), or empty.
"""
import sys
import zipfile

SMALL = 4096


def hex_text(text):
    return (text or "").encode("utf-8").hex()


def kept_md5(extra):
    """The digest of the first FWKCS MD5 field among the extra fields, as hex."""
    while len(extra) >= 4:
        field_id, size = int.from_bytes(extra[0:2], "little"), int.from_bytes(extra[2:4], "little")
        data = extra[4:4 + size]
        if field_id == 0x4B46 and size == 19 and data.startswith(b"MD5"):
            return data[3:].hex()
        extra = extra[4 + size:]
    return ""


def main():
    with zipfile.ZipFile(sys.argv[1]) as archive:
        infos = archive.infolist()
        print("archive",
              f"comment_hex={archive.comment.hex()}",
              f"comment_gbk_hex={hex_text(archive.comment.decode('gbk', errors='backslashreplace'))}",
              f"entry_count={len(infos)}",
              f"bad_entry_hex={hex_text(archive.testzip())}")
        for info in infos:
            data = archive.read(info) if info.file_size <= SMALL else b""
            year, month, day, hour, minute, second = info.date_time
            print("entry",
                  f"name_hex={hex_text(info.filename)}",
                  f"flag_bits={info.flag_bits}",
                  f"date_time={year:04}-{month:02}-{day:02}_{hour:02}:{minute:02}:{second:02}",
                  f"crc={info.CRC}",
                  f"file_size={info.file_size}",
                  f"compress_size={info.compress_size}",
                  f"compress_type={info.compress_type}",
                  f"create_system={info.create_system}",
                  f"extract_version={info.extract_version}",
                  f"external_attr={info.external_attr}",
                  f"header_offset={info.header_offset}",
                  f"data_hex={data.hex()}",
                  f"kept_md5={kept_md5(info.extra)}")


if __name__ == "__main__":
    main()
