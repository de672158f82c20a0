#!/usr/bin/env python3
"""Stand-in models for the AI engines' tests and benchmarks.

No real model weights can be had here, so every AI test runs its engine on a small ONNX model made by
this script: it has the input and output names, element types and shapes that the engine reads, and it
computes something simple and known, so that a test can predict the engine's result exactly. Each
stand-in is one folder laid out like the engine's model folder (the .onnx files plus whatever
auxiliary files the engine reads). Nothing made here is committed: the build runs this script
(target tovel_standin_models, see tests/support/CMakeLists.txt) with Debian's python3-onnx
(ONNX 1.12, opsets up to 17) and writes the folders under <build>/fixtures/models.

Adding a stand-in
  1. Write a function taking the stand-in's folder (a pathlib.Path, already created and empty) that
     writes the files, and mark it with @standin("name"); the name is the folder's name. Keep names
     prefixed by the engine ("deepfilternet3-...", "whisper-...") and say in a comment what the
     outputs are, since that is what the tests rely on.
  2. Build graphs with Graph below (g.input / g.output declare the interface, g.op adds a node and
     returns its output name, g.const adds a constant) and write them with g.save(path). Dimensions
     given as strings are symbolic (dynamic).
  3. Nothing else to register: the build reruns this script whenever it changes, and C++ tests find
     the folder with tovel::test::standinModelDir("name") (tests/support/standinmodels.h).

Run by hand: standins.py OUTDIR [NAME ...] (all stand-ins when no name is given).
"""

import json
import math
import pathlib
import struct
import sys

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper

OPSET = 17
STANDINS = {}


def standin(name):
    def register(fn):
        if name in STANDINS:
            raise ValueError(f"stand-in {name} defined twice")
        STANDINS[name] = fn
        return fn
    return register


class Graph:
    """A small builder over onnx.helper that names intermediate values itself."""

    def __init__(self, name):
        self.name = name
        self.nodes = []
        self.inputs = []
        self.outputs = []
        self.initializers = []
        self.count = 0

    def fresh(self, stem):
        self.count += 1
        return f"{stem}_{self.count}"

    def input(self, name, shape, elem=TensorProto.FLOAT):
        self.inputs.append(helper.make_tensor_value_info(name, elem, shape))
        return name

    def output(self, value, name, shape, elem=TensorProto.FLOAT):
        """Exposes `value` as the graph output `name` (through an Identity node)."""
        self.nodes.append(helper.make_node("Identity", [value], [name]))
        self.outputs.append(helper.make_tensor_value_info(name, elem, shape))
        return name

    def const(self, value, dtype=np.float32):
        name = self.fresh("const")
        self.initializers.append(numpy_helper.from_array(np.asarray(value, dtype=dtype), name))
        return name

    def op(self, op_type, *inputs, **attributes):
        out = self.fresh(op_type.lower())
        self.nodes.append(helper.make_node(op_type, list(inputs), [out], **attributes))
        return out

    def save(self, path):
        graph = helper.make_graph(self.nodes, self.name, self.inputs, self.outputs, self.initializers)
        model = helper.make_model(graph, opset_imports=[helper.make_opsetid("", OPSET)],
                                  producer_name="tovel-standins")
        # IR 8 is what ONNX 1.12 writes for opset 17; the runtime reads it.
        model.ir_version = 8
        onnx.checker.check_model(model)
        onnx.save(model, str(path))


def write_json(path, value):
    path.write_text(json.dumps(value, indent=2) + "\n", encoding="utf-8")


def write_floats(path, *arrays):
    """Little-endian 32-bit floats of the arrays back to back, no header."""
    with open(path, "wb") as f:
        for a in arrays:
            f.write(np.asarray(a, dtype="<f4").tobytes())


# --- Noise removal (model folder models/deepfilternet3) ------------------------------------------
#
# deepfilter.onnx: inputs [1, 1, T, 32] (ERB features) and [1, 2, T, 96] (real parts, then imaginary
# parts of the complex features); outputs [1, 1, T, 32] (ERB gains) and [1, 5, T, 96, 2] (deep-filter
# coefficients, tap-major, complex interleaved). deepfilter-auxiliary.bin holds a rectangular ERB
# filterbank (each bin in one band; forward weights 1/width, inverse weights 1, so unit gains give
# every bin a gain of exactly 1) and a Vorbis window, whose squares overlap-add to 1 at hop 480.

DF_BINS = 96
ERB_BANDS = 32
FFT_BINS = 481
FFT_SIZE = 960
DF_TAPS = 5

DENOISE_CONFIG = {
    "sample_rate": 48000, "fft_size": FFT_SIZE, "hop_size": 480, "fft_bins": FFT_BINS,
    "erb_bands": ERB_BANDS, "df_bins": DF_BINS, "df_order": DF_TAPS, "df_lookahead": 2,
}


def erb_band_widths(sample_rate=48000, bins=FFT_BINS, bands=ERB_BANDS, min_width=2):
    """Band widths in bins, equally spaced on the ERB scale, each at least min_width bins."""
    def hz_to_erb(f):
        return 9.265 * math.log1p(f / (24.7 * 9.265))

    def erb_to_hz(e):
        return 24.7 * 9.265 * (math.exp(e / 9.265) - 1.0)

    nyquist = sample_rate / 2
    step = hz_to_erb(nyquist) / bands
    bin_hz = nyquist / (bins - 1)
    widths, prev, carry = [], 0, 0
    for b in range(1, bands + 1):
        edge = round(erb_to_hz(b * step) / bin_hz)
        width = edge - prev + carry
        if width < min_width:
            carry = width
            continue
        widths.append(width)
        prev, carry = edge, 0
    # Too few bands left after merging narrow ones: split the widest until there are enough.
    while len(widths) < bands:
        i = int(np.argmax(widths))
        w = widths[i]
        widths[i:i + 1] = [w // 2, w - w // 2]
    widths[-1] += bins - sum(widths)
    assert len(widths) == bands and sum(widths) == bins and min(widths) >= min_width
    return widths


def denoise_auxiliary():
    widths = erb_band_widths()
    forward = np.zeros((FFT_BINS, ERB_BANDS), dtype=np.float32)
    inverse = np.zeros((ERB_BANDS, FFT_BINS), dtype=np.float32)
    k = 0
    for b, w in enumerate(widths):
        forward[k:k + w, b] = 1.0 / w
        inverse[b, k:k + w] = 1.0
        k += w
    n = np.arange(FFT_SIZE, dtype=np.float64)
    window = np.sin(0.5 * np.pi * np.sin(np.pi * (n + 0.5) / FFT_SIZE) ** 2).astype(np.float32)
    return forward, inverse, window


def denoise_graph(g, gain_slope=0.0, taps=(0.0, 0.0, 1.0, 0.0, 0.0), feature_slope=0.0,
                  gain_frames_short=0, extra_output=False):
    """ERB gains 1 + gain_slope * tanh(erb feature); tap j of the deep filter
    taps[j] * (1 + feature_slope * re) + i * taps[j] * feature_slope * im, with re and im the
    frame's complex features of the bin. gain_frames_short drops that many frames from the end of the
    gains; extra_output adds a third output."""
    erb = g.input("feat_erb", [1, 1, "T", ERB_BANDS])
    spec = g.input("feat_spec", [1, 2, "T", DF_BINS])

    erb_used = erb
    if gain_frames_short:
        erb_used = g.op("Slice", erb, g.const([0], np.int64), g.const([-gain_frames_short], np.int64),
                        g.const([2], np.int64))
    gains = g.op("Add", g.const(1.0), g.op("Mul", g.const(gain_slope), g.op("Tanh", erb_used)))
    # A zero slope still ties the output's shape to the input.
    gains = g.op("Add", gains, g.op("Mul", erb_used, g.const(0.0)))
    gain_frames = "T" if not gain_frames_short else "T_short"
    g.output(gains, "erb_gains", [1, 1, gain_frames, ERB_BANDS])

    re = g.op("Slice", spec, g.const([0], np.int64), g.const([1], np.int64), g.const([1], np.int64))
    im = g.op("Slice", spec, g.const([1], np.int64), g.const([2], np.int64), g.const([1], np.int64))
    base_re = g.op("Add", g.const(1.0), g.op("Mul", g.const(feature_slope), re))   # [1, 1, T, 96]
    base_im = g.op("Add", g.op("Mul", g.const(feature_slope), im), g.op("Mul", re, g.const(0.0)))
    last = g.const([4], np.int64)
    pair = g.op("Concat", g.op("Unsqueeze", base_re, last), g.op("Unsqueeze", base_im, last),
                axis=4)                                                               # [1, 1, T, 96, 2]
    per_tap = [g.op("Mul", pair, g.const(a)) for a in taps]
    coefs = g.op("Concat", *per_tap, axis=1)                                          # [1, taps, T, 96, 2]
    g.output(coefs, "coefs", [1, len(taps), "T", DF_BINS, 2])

    if extra_output:
        g.output(g.op("Mul", erb, g.const(2.0)), "lsnr", [1, 1, "T", ERB_BANDS])


def denoise_folder(folder, config=None, **graph_options):
    g = Graph("deepfilter")
    denoise_graph(g, **graph_options)
    g.save(folder / "deepfilter.onnx")
    write_floats(folder / "deepfilter-auxiliary.bin", *denoise_auxiliary())
    write_json(folder / "config.json", config or DENOISE_CONFIG)


@standin("deepfilternet3")
def denoise_identity(folder):
    # Unit ERB gains and a deep filter passing only the current frame (tap 2 = 1 + 0i): each output
    # sample is the input sample times the squared windows overlapping there.
    denoise_folder(folder)


@standin("deepfilternet3-steered")
def denoise_steered(folder):
    # Gains and every tap depend on the frame's own features (see denoise_graph), so the result shows
    # each feature value, each tap's frame and the gain mapping.
    denoise_folder(folder, gain_slope=2.0, taps=(0.15, -0.1, 1.0, 0.05, 0.2), feature_slope=0.5)


@standin("deepfilternet3-three-outputs")
def denoise_three_outputs(folder):
    denoise_folder(folder, extra_output=True)


@standin("deepfilternet3-short-gains")
def denoise_short_gains(folder):
    # Gains for one frame fewer than fed.
    denoise_folder(folder, gain_frames_short=1)


@standin("deepfilternet3-four-taps")
def denoise_four_taps(folder):
    denoise_folder(folder, taps=(0.0, 0.0, 1.0, 0.0))


def main(argv):
    if len(argv) < 2:
        print(__doc__)
        return 2
    out = pathlib.Path(argv[1])
    names = argv[2:] or sorted(STANDINS)
    for name in names:
        if name not in STANDINS:
            print(f"standins.py: no stand-in named {name}", file=sys.stderr)
            return 1
        folder = out / name
        folder.mkdir(parents=True, exist_ok=True)
        for old in folder.iterdir():
            if old.is_file():
                old.unlink()
        STANDINS[name](folder)
    (out / "standins.stamp").write_text("\n".join(names) + "\n", encoding="utf-8")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
