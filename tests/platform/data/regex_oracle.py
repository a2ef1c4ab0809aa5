# Reads lines "pattern-hex text-hex" and prints, per line, 1 when Python's re.fullmatch accepts
# the text, 0 when it does not and E when Python cannot compile the pattern. Bytes patterns
# keep the character classes ASCII.
import re
import sys

cache = {}
for line in open(sys.argv[1]):
    pattern_hex, text_hex = line.split()
    pattern = bytes.fromhex(pattern_hex[1:])
    text = bytes.fromhex(text_hex[1:])
    if pattern not in cache:
        try:
            cache[pattern] = re.compile(pattern)
        except (re.error, OverflowError, RecursionError):
            cache[pattern] = None
    compiled = cache[pattern]
    if compiled is None:
        print('E')
    else:
        print('1' if compiled.fullmatch(text) else '0')
