"""The analyser's real FFT against numpy's: same bins after the 1/n scale and the order
(DC, real parts 1..n/2, imaginary parts n/2-1..1)."""
import subprocess
import sys

import numpy as np

tool = sys.argv[1]
rng = np.random.default_rng(23)
for n in (2, 4, 8, 64, 2048):
    x = rng.uniform(-1.0, 1.0, n).astype(np.float32)
    out = subprocess.run([tool], input="\n".join("%.9g" % v for v in x), capture_output=True,
                         text=True, check=True).stdout.split()
    got = np.array(out, dtype=np.float64)
    ref = np.fft.rfft(x.astype(np.float64)) / n
    expect = np.empty(n)
    expect[0] = ref[0].real
    expect[1:n // 2 + 1] = ref[1:n // 2 + 1].real
    for k in range(1, n // 2):
        expect[n - k] = ref[k].imag
    err = np.max(np.abs(got - expect))
    if err > 2e-6:
        print("n=%d: largest difference %g" % (n, err))
        sys.exit(1)
print("ok")
