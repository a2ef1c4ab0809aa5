#!/usr/bin/env python3
"""Self instructions of one function by source line, from a callgrind file taken with
--dump-instr=yes (callgrind-render.sh does so when CALLGRIND_INSTR=1 is set).

    benchmarks/synth/callgrind-lines.py CALLGRIND_OUT LIBRARY FUNCTION [LINES]

callgrind_annotate cannot give line counts where valgrind names no source file for a function
(it shows ???); this maps each instruction's address to its line with addr2line instead.
FUNCTION is a substring of the demangled name, e.g. 'ControlTick::tickVoice'. Lines of inlined
code are counted at the inlined function's own line. LINES (default 40) limits the listing.
"""
import collections
import re
import subprocess
import sys


def instruction_costs(path, want):
    """Self cost per instruction address of the functions whose name contains want."""
    names = {}
    costs = collections.Counter()
    current = None
    last = 0
    skip_next = False  # the line after calls= is the call's inclusive cost, not self cost
    with open(path) as f:
        for line in f:
            line = line.rstrip('\n')
            if not line:
                continue
            m = re.match(r'(c?fn)=\((\d+)\)(?: (.*))?', line)
            if m:
                if m.group(3):
                    names[m.group(2)] = m.group(3)
                if m.group(1) == 'fn':
                    current = names[m.group(2)]
                continue
            if line.startswith('calls='):
                skip_next = True
                continue
            if line[0] not in '0123456789+-*':
                continue
            parts = line.split()
            a = parts[0]
            if a == '*':
                address = last
            elif a[0] in '+-':
                delta = int(a[1:], 0)
                address = last + delta if a[0] == '+' else last - delta
            else:
                address = int(a, 0)
            last = address
            if skip_next:
                skip_next = False
                continue
            if current and want in current and len(parts) > 2:
                costs[address] += int(parts[-1])
    return costs


def symbol_address(library, want):
    listing = subprocess.run(['nm', '-C', library], capture_output=True, text=True, check=True).stdout
    for line in listing.splitlines():
        fields = line.split(maxsplit=2)
        if len(fields) == 3 and fields[1] in 'tT' and want in fields[2] and '.cold' not in fields[2]:
            return int(fields[0], 16)
    sys.exit(f'no symbol containing {want!r} in {library}')


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    out, library, want = sys.argv[1:4]
    limit = int(sys.argv[4]) if len(sys.argv) > 4 else 40
    costs = instruction_costs(out, want)
    if not costs:
        sys.exit(f'no costs for {want!r} (taken without --dump-instr=yes?)')
    # The function's entry is its lowest executed address: that gives the library's load base.
    base = min(costs) - symbol_address(library, want)
    addresses = sorted(costs)
    located = subprocess.run(['addr2line', '-e', library] + [hex(a - base) for a in addresses],
                             capture_output=True, text=True, check=True).stdout.splitlines()
    by_line = collections.Counter()
    for address, where in zip(addresses, located):
        by_line[where.split(' (')[0]] += costs[address]
    total = sum(costs.values())
    print(f'{want}: {total:,d} instructions')
    for where, n in by_line.most_common(limit):
        print(f'{n:14,d} {100 * n / total:5.1f}%  {where}')


if __name__ == '__main__':
    main()
