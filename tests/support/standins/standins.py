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


# --- Speech to text (model folder models/whisper-small) -------------------------------------------
#
# Three models with the names of a Whisper export: encoder_model_fp16.onnx takes "input_features"
# [1, 80, 3000] and gives "last_hidden_state" [1, 1, 80], the first frame of the log-mel input;
# decoder_model_fp16.onnx takes "input_ids" [1, n] and "encoder_hidden_states" and gives "logits"
# [1, n, V] plus two cache tensors; decoder_with_past_model_fp16.onnx takes "input_ids", "cache_position"
# and the two "past_key_values..." tensors and gives "logits" [1, 1, V] and one cache tensor again.
#
# The token streams are scripted: the mel band that is loudest in the first frame of a window picks a
# script (a test puts a short tone of the script's frequency at each window start; silence picks
# band 0), and the decoders give the script's tokens one by one as logits of 40 against 0, so even
# sampled attempts follow the script. The first row also gives the script's language token a logit
# of 5 (language detection). The script travels in the cache ("present.0.decoder.key"); a step counter
# ("present.1.decoder.key") must agree with "cache_position", or the run fails.

WHISPER_VOCAB = {
    "Hello": 0, "\u0120world": 1, ",": 2, ".": 3, "\u0120again": 4, "\u0120This": 5, "\u0120is": 6, "\u0120a": 7,
    "\u0120test": 8, "\u0120caf": 9, "\u00c3": 10, "\u00a9": 11, "\u0120la": 12, "\u0120bonjour": 13,
    "\u0120word": 14, "\u0120and": 15, "\u0120more": 16, "\u0120": 220,
}
WHISPER_LANGUAGES = {"<|en|>": 50259, "<|de|>": 50261, "<|fr|>": 50265, "<|ja|>": 50266, "<|haw|>": 50352,
                     "<|jw|>": 50356}
WHISPER_GENERATION = {
    "suppress_tokens": [100, 200, -1, 51865, "x"],
    "begin_suppress_tokens": [220, 50257],
    "lang_to_id": WHISPER_LANGUAGES,
    "max_length": 448,
}


def ts(seconds):
    """The timestamp token of a time in the window."""
    return 50364 + int(round(seconds / 0.02))


def word(text):
    return WHISPER_VOCAB[text]


# The scripts of the stand-in "whisper-scripted", keyed by the frequency of the tone that picks them
# (None: silence). Each is (tokens, language token).
WHISPER_SCRIPTS = {
    None: ([ts(0.0), 50257], 50259),
    # The 65-second run: windows at 0, 27.4 and 56.4 s.
    500: ([ts(0.0), word("Hello"), word("\u0120world"), ts(27.4), 50257], 50261),
    1500: ([ts(0.0), word("\u0120This"), word("\u0120is"), word("\u0120a"), word("\u0120test"), ts(29.0), 50257], 50261),
    3000: ([ts(0.0), word("\u0120caf"), word("\u00c3"), word("\u00a9"), ts(9.0), 50257], 50261),
    # Two segments with a shared boundary step.
    4000: ([ts(0.0), word("Hello"), ts(1.5), ts(1.52), word("\u0120world"), ts(3.0), 50257], 50265),
    # One word over and over: the repeat limit ends every attempt, none is accepted.
    5000: ([ts(0.0)] + [word("\u0120word")] * 12 + [ts(5.0), 50257], 50259),
    # Text that never stops: the step limit ends every attempt.
    6500: ([ts(0.0)] + [word("\u0120and"), word("\u0120more"), word("\u0120again")] * 100 + [50257], 50259),
}


def mel_filters_np():
    def hz_to_mel(f):
        return 3.0 * f / 200.0 if f < 1000.0 else 15.0 + 27.0 * math.log(f / 1000.0) / math.log(6.4)

    def mel_to_hz(m):
        return 200.0 * m / 3.0 if m < 15.0 else 1000.0 * math.exp((m - 15.0) * math.log(6.4) / 27.0)

    top = hz_to_mel(8000.0)
    edges = [mel_to_hz(i * top / 81.0) for i in range(82)]
    freqs = np.arange(201) * 40.0
    filters = np.zeros((80, 201))
    for m in range(80):
        lo, mid, hi = edges[m], edges[m + 1], edges[m + 2]
        rising = (freqs - lo) / (mid - lo)
        falling = (hi - freqs) / (hi - mid)
        filters[m] = np.maximum(0.0, np.minimum(rising, falling)) * 2.0 / (hi - lo)
    return filters


def loudest_band(frequency):
    """The mel band a steady tone is loudest in, over one Hann-windowed 400-sample frame."""
    n = np.arange(400)
    frame = np.sin(2 * np.pi * frequency * n / 16000.0) * 0.5 * (1 - np.cos(2 * np.pi * n / 400))
    power = np.abs(np.fft.rfft(frame)) ** 2
    return int(np.argmax(mel_filters_np() @ power))


def whisper_decoders(folder, scripts, rows, extra_past_input=False, failing_past=False):
    keyed = [(None if f is None else loudest_band(f), f) for f in scripts]
    bands = sorted(b for b, f in keyed if b is not None)
    assert len(set(bands)) == len(bands), "two tones pick one band"
    order = list(scripts)
    length = max(len(t) for t, _ in scripts.values()) + 1
    table = np.full((len(order), length), 50257, dtype=np.int64)
    languages = np.zeros(len(order), dtype=np.int64)
    for i, f in enumerate(order):
        tokens, language = scripts[f]
        table[i, :len(tokens)] = tokens
        languages[i] = language
    # Every band picks the script of the nearest tone band; band 0 (silence) its own when given.
    rowmap = np.zeros(80, dtype=np.int64)
    for b in range(80):
        if b == 0 and None in scripts:
            rowmap[b] = order.index(None)
            continue
        nearest = min((abs(b - kb), order.index(f)) for kb, f in keyed if kb is not None)
        rowmap[b] = nearest[1]

    enc = Graph("encoder")
    features = enc.input("input_features", [1, 80, 3000])
    first = enc.op("Slice", features, enc.const([0], np.int64), enc.const([1], np.int64), enc.const([2], np.int64))
    enc.output(enc.op("Transpose", first, perm=[0, 2, 1]), "last_hidden_state", [1, 1, 80])
    enc.save(folder / "encoder_model_fp16.onnx")

    def one_hot(g, ids, value):
        return g.op("OneHot", ids, g.const([rows], np.int64), g.const([0.0, value]), axis=-1)

    dec = Graph("decoder")
    ids = dec.input("input_ids", [1, "n"], TensorProto.INT64)
    hidden = dec.input("encoder_hidden_states", [1, 1, 80])
    key = dec.op("Reshape", dec.op("ArgMax", hidden, axis=2, keepdims=0), dec.const([1], np.int64))
    index = dec.op("Gather", dec.const(rowmap, np.int64), key)
    script = dec.op("Gather", dec.const(table, np.int64), index, axis=0)                  # [1, L]
    first_token = dec.op("Gather", script, dec.const([0], np.int64), axis=1)              # [1, 1]
    language = dec.op("Reshape", dec.op("Gather", dec.const(languages, np.int64), index),
                      dec.const([1, 1], np.int64))
    row = dec.op("Add", one_hot(dec, first_token, 40.0), one_hot(dec, language, 5.0))     # [1, 1, V]
    shape = dec.op("Concat", dec.op("Shape", ids), dec.const([rows], np.int64), axis=0)
    dec.output(dec.op("Expand", row, shape), "logits", [1, "n", rows])
    dec.output(dec.op("Cast", script, to=TensorProto.FLOAT), "present.0.decoder.key", [1, length])
    dec.output(dec.const([0.0]), "present.1.decoder.key", [1])
    dec.save(folder / "decoder_model_fp16.onnx")

    past = Graph("decoder_with_past")
    pids = past.input("input_ids", [1, 1], TensorProto.INT64)
    position = past.input("cache_position", [1], TensorProto.INT64)
    past_script = past.input("past_key_values.0.decoder.key", [1, length])
    counter = past.input("past_key_values.1.decoder.key", [1])
    if extra_past_input:
        past.input("past_key_values.9.decoder.key", [1])
    step = past.op("Add", past.op("Cast", counter, to=TensorProto.INT64), past.const([1], np.int64))
    # A cache position that disagrees with the counter moves the index far out of the script.
    mismatch = past.op("Sub", past.op("Sub", position, past.const([2], np.int64)), step)
    index = past.op("Add", step, past.op("Mul", mismatch, past.const([100000], np.int64)))
    if failing_past:
        index = past.op("Add", index, past.const([100000], np.int64))
    tokens = past.op("Cast", past_script, to=TensorProto.INT64)
    token = past.op("Gather", tokens, index, axis=1)                                       # [1, 1]
    unused = past.op("Mul", past.op("Cast", pids, to=TensorProto.FLOAT), past.const(0.0))
    logits = past.op("Add", one_hot(past, token, 40.0), past.op("Unsqueeze", unused, past.const([2], np.int64)))
    past.output(logits, "logits", [1, 1, rows])
    past.output(past.op("Add", counter, past.const([1.0])), "present.1.decoder.key", [1])
    past.save(folder / "decoder_with_past_model_fp16.onnx")


def whisper_folder(folder, rows=51865, extra_past_input=False, failing_past=False):
    whisper_decoders(folder, WHISPER_SCRIPTS, rows, extra_past_input, failing_past)
    (folder / "vocab.json").write_text(json.dumps(WHISPER_VOCAB, ensure_ascii=False), encoding="utf-8")
    write_json(folder / "generation_config.json", WHISPER_GENERATION)


@standin("whisper-scripted")
def whisper_scripted(folder):
    whisper_folder(folder)


@standin("whisper-english-rows")
def whisper_english_rows(folder):
    # Rows of 51864 logits, as English-only exports give.
    whisper_folder(folder, rows=51864)


@standin("whisper-short-rows")
def whisper_short_rows(folder):
    # Rows shorter than the tokenizer's ids (vocab.json goes up to 220).
    whisper_folder(folder, rows=200)


@standin("whisper-unfed-input")
def whisper_unfed_input(folder):
    # The cache decoder takes an input no decoder output provides.
    whisper_folder(folder, extra_past_input=True)


@standin("whisper-failing-run")
def whisper_failing_run(folder):
    # The cache decoder's runs fail inside the runtime (an index outside the script).
    whisper_folder(folder, failing_past=True)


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
