#!/usr/bin/env python3
"""Finds the pedal editor's background picture in a screenshot and checks that it is shown.

Usage: match_background.py SCREENSHOT BACKGROUND WIDTH HEIGHT LEFT TOP RIGHT BOTTOM

BACKGROUND is scaled to WIDTH x HEIGHT (the size the editor draws it at) and looked for in the
screenshot, within the area LEFT..RIGHT, TOP..BOTTOM (the window's bounds, in pixels). At the best place, a pixel
matches when no colour channel differs by more than TOLERANCE: the editor draws its knob, LED,
meter and footswitch over the picture, and its resampling differs from ImageMagick's, so a share
of the pixels, not all of them, must match. A mostly even picture (brushed metal) matches much of
any similar picture pixel by pixel, so the brightness of the two must also correlate: that is what
tells the picture from, say, the same picture upside down. Prints what it found; exits 0 when the
picture is shown, 1 when it is not, 2 on bad input.
"""

import math
import random
import subprocess
import sys

TOLERANCE = 16           # per channel, 0..255
MIN_MATCHING_SHARE = 0.80
MIN_CORRELATION = 0.85   # of the brightness of picture and screenshot
SAMPLE_POINTS = 1500     # points of the picture used to find its place


def read_ppm(arguments):
    """Runs ImageMagick's convert with the given arguments, writing a binary PPM, and parses it."""
    data = subprocess.run(["convert", *arguments, "-depth", "8", "ppm:-"],
                          check=True, stdout=subprocess.PIPE).stdout
    fields = []
    position = 0
    while len(fields) < 4:
        while data[position:position + 1].isspace():
            position += 1
        if data[position:position + 1] == b"#":
            position = data.index(b"\n", position) + 1
            continue
        end = position
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[position:end])
        position = end
    if fields[0] != b"P6" or int(fields[3]) != 255:
        raise ValueError("unexpected image format")
    width, height = int(fields[1]), int(fields[2])
    pixels = data[position + 1:position + 1 + width * height * 3]
    return width, height, pixels


def main(argv):
    if len(argv) != 9:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    screenshot, background = argv[1], argv[2]
    width, height = int(argv[3]), int(argv[4])

    shot_width, shot_height, shot = read_ppm([screenshot, "-alpha", "off"])
    ref_width, ref_height, ref = read_ppm([background, "-alpha", "remove", "-alpha", "off",
                                           "-resize", f"{width}x{height}!"])
    assert (ref_width, ref_height) == (width, height)

    left, top, right, bottom = (int(value) for value in argv[5:9])
    left, top = max(0, left), max(0, top)
    right, bottom = min(shot_width, right), min(shot_height, bottom)
    if right - left < width or bottom - top < height:
        print(f"the area {right - left}x{bottom - top} is smaller than the picture {width}x{height}")
        return 1

    def difference(x, y, ox, oy):
        r = (y * width + x) * 3
        s = ((oy + y) * shot_width + ox + x) * 3
        return max(abs(ref[r] - shot[s]), abs(ref[r + 1] - shot[s + 1]), abs(ref[r + 2] - shot[s + 2]))

    # Find the place with the fewest mismatching sample points, then measure it in full.
    rng = random.Random(7)
    samples = [(rng.randrange(width), rng.randrange(height)) for _ in range(SAMPLE_POINTS)]
    best = None
    for oy in range(top, bottom - height + 1):
        for ox in range(left, right - width + 1):
            misses = 0
            for x, y in samples:
                if difference(x, y, ox, oy) > TOLERANCE:
                    misses += 1
                    if best is not None and misses >= best[0]:
                        break
            if best is None or misses < best[0]:
                best = (misses, ox, oy)
    _, ox, oy = best

    matching = 0
    ref_luma = []
    shot_luma = []
    for y in range(height):
        for x in range(width):
            if difference(x, y, ox, oy) <= TOLERANCE:
                matching += 1
            r = (y * width + x) * 3
            s = ((oy + y) * shot_width + ox + x) * 3
            ref_luma.append(ref[r] + ref[r + 1] + ref[r + 2])
            shot_luma.append(shot[s] + shot[s + 1] + shot[s + 2])
    count = width * height
    share = matching / count
    ref_mean = sum(ref_luma) / count
    shot_mean = sum(shot_luma) / count
    covariance = sum((a - ref_mean) * (b - shot_mean) for a, b in zip(ref_luma, shot_luma))
    ref_variance = sum((a - ref_mean) ** 2 for a in ref_luma)
    shot_variance = sum((b - shot_mean) ** 2 for b in shot_luma)
    correlation = covariance / math.sqrt(ref_variance * shot_variance) if ref_variance * shot_variance > 0 else 0.0
    print(f"background {width}x{height} best placed at ({ox},{oy}): {share:.1%} of its pixels "
          f"within {TOLERANCE} (at least {MIN_MATCHING_SHARE:.0%} wanted), brightness correlation "
          f"{correlation:.3f} (at least {MIN_CORRELATION} wanted)")
    return 0 if share >= MIN_MATCHING_SHARE and correlation >= MIN_CORRELATION else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
