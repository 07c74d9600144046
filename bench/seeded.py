"""Reproducible draws for the corpus generator: the same seed gives the same bytes on every machine.

Only the parts of Python's `random` whose output is promised not to change between Python versions are
used (seeding with an integer, then `random()`); every other draw is built on them here. Random bytes
come from SHAKE-128 in counter mode, a fixed standard, not from `random.randbytes`.
"""
import hashlib
import math
import random

MiB = 1024 * 1024


class Draws:
    """An independent stream of draws for one purpose ("mixed sizes", "small names", ...)."""

    def __init__(self, seed, purpose):
        key = hashlib.sha256(f"{seed}:{purpose}".encode()).digest()
        self._random = random.Random(int.from_bytes(key[:8], "big"))

    def chance(self, probability):
        return self._random.random() < probability

    def integer(self, lowest, highest):
        """An integer from lowest to highest, both included."""
        return lowest + int(self._random.random() * (highest - lowest + 1))

    def log_uniform(self, lowest, highest):
        """An integer spread evenly over the orders of magnitude between lowest and highest."""
        low, high = math.log(lowest), math.log(highest)
        return min(highest, int(math.exp(low + self._random.random() * (high - low))))

    def pick(self, choices):
        return choices[int(self._random.random() * len(choices))]

    def shuffle(self, items):
        """Shuffles items in place (Fisher-Yates on our own integer draw)."""
        for i in range(len(items) - 1, 0, -1):
            j = self.integer(0, i)
            items[i], items[j] = items[j], items[i]


def random_block(seed, purpose, index, size=MiB):
    """Incompressible bytes: block `index` of the SHAKE-128 stream named by seed and purpose."""
    return hashlib.shake_128(f"{seed}:{purpose}:{index}".encode()).digest(size)


def random_bytes(seed, purpose, size):
    """`size` incompressible bytes, made one MiB block at a time."""
    blocks = [random_block(seed, purpose, index) for index in range(size // MiB)]
    if size % MiB:
        blocks.append(random_block(seed, purpose, size // MiB, size % MiB))
    return b"".join(blocks)
