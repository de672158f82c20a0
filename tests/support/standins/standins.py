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

    def ints(self, *values):
        """A constant of 64-bit integers (indices, shapes, axes)."""
        return self.const(np.array(values), np.int64)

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
        # With type and shape inference: a wrongly typed constant fails here, not in the runtime.
        onnx.checker.check_model(model, full_check=True)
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
                  memory_slope=0.0, memory_frames=0, gain_frames_short=0, extra_output=False):
    """ERB gains 1 + gain_slope * tanh(erb feature) + memory_slope * tanh(m), m the mean of the band's
    erb feature over the frame and the memory_frames fed before it (frames before the first fed
    count as 0): a model with memory, whose output depends on what it was fed earlier in the run;
    tap j of the deep filter taps[j] * (1 + feature_slope * re) + i * taps[j] * feature_slope * im,
    with re and im the frame's complex features of the bin. gain_frames_short drops that many frames
    from the end of the gains; extra_output adds a third output."""
    erb = g.input("feat_erb", [1, 1, "T", ERB_BANDS])
    spec = g.input("feat_spec", [1, 2, "T", DF_BINS])

    erb_used = erb
    if gain_frames_short:
        erb_used = g.op("Slice", erb, g.const([0], np.int64), g.const([-gain_frames_short], np.int64),
                        g.const([2], np.int64))
    gains = g.op("Add", g.const(1.0), g.op("Mul", g.const(gain_slope), g.op("Tanh", erb_used)))
    if memory_frames:
        window = np.full((1, 1, memory_frames + 1, 1), 1.0 / (memory_frames + 1), dtype=np.float32)
        remembered = g.op("Conv", erb_used, g.const(window), pads=[memory_frames, 0, 0, 0])
        gains = g.op("Add", gains, g.op("Mul", g.const(memory_slope), g.op("Tanh", remembered)))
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
    # Gains and every tap depend on the frame's own features, and the gains also on the features of
    # the 300 frames before it (see denoise_graph), so the result shows each feature value, each
    # tap's frame, the gain mapping and how far back the model was fed.
    denoise_folder(folder, gain_slope=2.0, taps=(0.15, -0.1, 1.0, 0.05, 0.2), feature_slope=0.5,
                   memory_slope=1.0, memory_frames=300)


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
# sampled attempts follow the script. What the decoders are fed decides what they give, as with a
# real model:
# - The first-step decoder follows its script only after the prompt [50258, language, 50359] (start
#   of transcript, a language token 50259..50357, transcribe) in this order and nothing more; any
#   other prompt gives an empty window (a timestamp, then end of text).
# - A script may be spoken in its language and give other tokens (its "translation") when the prompt
#   names any other language.
# - Each row of the first-step decoder rates the script's language: 5 in a row fed the start of
#   transcript (language detection), -5 in a row fed any other token, so that detection run from
#   another token never finds the spoken language.
# - Each row of the first-step decoder rates the token that follows the ids fed up to it: the
#   prompt's own next id in every row but the last, the script's first token in the last.
# - Beside the script's token at 40, each step rates the script's next timestamp at 20 (its second
#   choice): where the rules forbid the scripted token, the segment closes at its scripted time.
# - The cache decoder at step k must be fed the script's token k - 1, the one it gave last; fed
#   anything else it loses the thread and gives end of text, so the window's text stops there.
# The script and its second choices travel in the cache ("present.0.decoder.key", the script's
# tokens followed by as many second choices); a step counter ("present.1.decoder.key") must agree
# with "cache_position", or the run fails.

WHISPER_VOCAB = {
    "Hello": 0, "\u0120world": 1, ",": 2, ".": 3, "\u0120again": 4, "\u0120This": 5, "\u0120is": 6, "\u0120a": 7,
    "\u0120test": 8, "\u0120caf": 9, "\u00c3": 10, "\u00a9": 11, "\u0120la": 12, "\u0120bonjour": 13,
    "\u0120word": 14, "\u0120and": 15, "\u0120more": 16, "\u0120le": 17, "\u0120monde": 18,
    # " \u266a", a symbol that "suppress_tokens" names.
    "\u0120\u00e2\u013b\u00aa": 100, "\u0120": 220,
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
# (None: silence). Each is (tokens, language token), or (tokens, language token, tokens for a
# prompt in any other language).
WHISPER_SCRIPTS = {
    None: ([ts(0.0), 50257], 50259),
    # The 65-second run: windows at 0, 27.4 and 56.4 s.
    500: ([ts(0.0), word("Hello"), word("\u0120world"), ts(27.4), 50257], 50261),
    1500: ([ts(0.0), word("\u0120This"), word("\u0120is"), word("\u0120a"), word("\u0120test"), ts(29.0), 50257], 50261),
    3000: ([ts(0.0), word("\u0120caf"), word("\u00c3"), word("\u00a9"), ts(9.0), 50257], 50261),
    # Spoken French: "bonjour le monde" in French, "Hello world" asked for any other language.
    2000: ([ts(0.0), word("\u0120bonjour"), word("\u0120le"), word("\u0120monde"), ts(2.0), 50257], 50265,
           [ts(0.0), word("Hello"), word("\u0120world"), ts(2.0), 50257]),
    # Two segments with a shared boundary step.
    4000: ([ts(0.0), word("Hello"), ts(1.5), ts(1.52), word("\u0120world"), ts(3.0), 50257], 50265),
    # One word over and over: the repeat limit ends every attempt, none is accepted.
    5000: ([ts(0.0)] + [word("\u0120word")] * 12 + [ts(5.0), 50257], 50259),
    # Text that never stops: the step limit ends every attempt.
    6500: ([ts(0.0)] + [word("\u0120and"), word("\u0120more"), word("\u0120again")] * 100 + [50257], 50259),
    # Speech from 0.4 s: the first timestamp is not the window's start.
    750: ([ts(0.4), word("Hello"), word("\u0120world"), ts(2.0), 50257], 50259),
    # Two segments that touch: the second opens where the first closed.
    1000: ([ts(0.0), word("Hello"), ts(1.0), ts(1.0), word("\u0120world"), ts(2.0), 50257], 50259),
    # A segment, then one without words that ends at 2.0 s: the window ends there.
    2250: ([ts(0.0), word("Hello"), ts(1.0), ts(2.0), 50257], 50259),
    # A segment the script closes where it opened, at 1.5 s.
    1250: ([ts(0.0), word("Hello"), ts(1.0), ts(1.5), word("\u0120world"), ts(1.5), 50257], 50259),
    # A symbol that the model's configuration suppresses, before the segment's end.
    1750: ([ts(0.0), word("Hello"), word("\u0120world"), 100, ts(2.0), 50257], 50259),
    # The no-timestamps token in the middle of a segment.
    2500: ([ts(0.0), word("Hello"), word("\u0120world"), 50363, word("\u0120again"), ts(3.0), 50257], 50259),
    # One word four times at the end of a segment and four times at the start of the next.
    3500: ([ts(0.0), word("\u0120This"), word("\u0120is"), word("\u0120a"), word("\u0120test")]
           + [word("\u0120again")] * 4 + [ts(2.0), ts(2.0)] + [word("\u0120again")] * 4
           + [word("\u0120and"), word("\u0120more"), word("\u0120bonjour"), word("\u0120le"), word("\u0120monde"), ts(4.0),
              50257], 50259),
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


WHISPER_START = 50258
WHISPER_TRANSCRIBE = 50359
WHISPER_END = 50257
WHISPER_LANGUAGE_RANGE = (50259, 50357)
# An id no logits row holds: a one-hot of it is all zeros.
WHISPER_NO_CHOICE = 1_000_000


def second_choices(tokens, length):
    """Per position the first timestamp after it in the script, else no choice."""
    out = []
    for k in range(length):
        later = [t for t in tokens[k + 1:] if t >= ts(0.0)]
        out.append(later[0] if later else WHISPER_NO_CHOICE)
    return out


def whisper_decoders(folder, scripts, rows, extra_past_input=False, failing_past=False):
    keyed = [(None if f is None else loudest_band(f), f) for f in scripts]
    bands = sorted(b for b, f in keyed if b is not None)
    assert len(set(bands)) == len(bands), "two tones pick one band"
    order = list(scripts)
    length = max(len(t) for entry in scripts.values() for t in (entry[0], *entry[2:])) + 1
    # Per script its tokens as spoken, its tokens for a prompt in another language, its language; the
    # last row of the tables is the empty window of a prompt the decoder cannot follow. A row of the
    # token tables holds the tokens and then their second choices, `length` of each.
    spoken = np.full((len(order) + 1, 2 * length), WHISPER_END, dtype=np.int64)
    other = np.full((len(order) + 1, 2 * length), WHISPER_END, dtype=np.int64)
    languages = np.zeros(len(order), dtype=np.int64)

    def fill(table, i, tokens):
        table[i, :len(tokens)] = tokens
        table[i, length:] = second_choices(tokens, length)

    for i, f in enumerate(order):
        tokens, language = scripts[f][:2]
        translated = scripts[f][2] if len(scripts[f]) > 2 else tokens
        fill(spoken, i, tokens)
        fill(other, i, translated)
        languages[i] = language
    fill(spoken, len(order), [ts(0.0), WHISPER_END])
    fill(other, len(order), [ts(0.0), WHISPER_END])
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

    def equal(g, a, value):
        return g.op("Equal", a, g.ints(value))

    dec = Graph("decoder")
    ids = dec.input("input_ids", [1, "n"], TensorProto.INT64)
    hidden = dec.input("encoder_hidden_states", [1, 1, 80])
    key = dec.op("Reshape", dec.op("ArgMax", hidden, axis=2, keepdims=0), dec.ints(1))
    index = dec.op("Gather", dec.const(rowmap, np.int64), key)                              # [1]
    language = dec.op("Gather", dec.const(languages, np.int64), index)                      # [1]
    # The prompt's first three ids (padded with -1 when shorter) and its length.
    padded = dec.op("Concat", ids, dec.const([[-1, -1, -1]], np.int64), axis=1)
    head = [dec.op("Reshape", dec.op("Slice", padded, dec.ints(0, i), dec.ints(1, i + 1), dec.ints(0, 1)),
                   dec.ints(1)) for i in range(3)]
    count = dec.op("Slice", dec.op("Shape", ids), dec.ints(1), dec.ints(2), dec.ints(0))
    low, high = WHISPER_LANGUAGE_RANGE
    checks = [equal(dec, count, 3), equal(dec, head[0], WHISPER_START),
              dec.op("Not", dec.op("Less", head[1], dec.ints(low))),
              dec.op("Not", dec.op("Greater", head[1], dec.ints(high))),
              equal(dec, head[2], WHISPER_TRANSCRIBE)]
    followed = checks[0]
    for c in checks[1:]:
        followed = dec.op("And", followed, c)
    in_spoken = dec.op("Equal", head[1], language)
    chosen = dec.op("Where", followed, index, dec.ints(len(order)))                          # [1]
    script = dec.op("Where", in_spoken, dec.op("Gather", dec.const(spoken, np.int64), chosen, axis=0),
                    dec.op("Gather", dec.const(other, np.int64), chosen, axis=0))            # [1, 2 L]
    first_token = dec.op("Gather", script, dec.ints(0), axis=1)                              # [1, 1]
    first_second = dec.op("Gather", script, dec.ints(length), axis=1)                        # [1, 1]
    # Row i rates the id after the first i + 1 fed: the prompt's next id, the script's token last.
    later_ids = dec.op("Slice", ids, dec.ints(1), dec.ints(1 << 30), dec.ints(1))             # [1, n - 1]
    next_ids = dec.op("Concat", later_ids, first_token, axis=1)                              # [1, n]
    no_choice = dec.op("Add", dec.op("Mul", later_ids, dec.ints(0)), dec.ints(WHISPER_NO_CHOICE))
    second_ids = dec.op("Concat", no_choice, first_second, axis=1)                           # [1, n]
    # The language rating of every row: +5 after the start of transcript, -5 after any other id.
    sign = dec.op("Sub", dec.op("Mul", dec.op("Cast", equal(dec, ids, WHISPER_START), to=TensorProto.FLOAT),
                                dec.const(10.0)), dec.const(5.0))                            # [1, n]
    rating = dec.op("Mul", dec.op("Unsqueeze", sign, dec.ints(2)),
                    one_hot(dec, dec.op("Reshape", language, dec.ints(1, 1)), 1.0))          # [1, n, V]
    choices = dec.op("Add", one_hot(dec, next_ids, 40.0), one_hot(dec, second_ids, 20.0))
    dec.output(dec.op("Add", choices, rating), "logits", [1, "n", rows])
    dec.output(dec.op("Cast", script, to=TensorProto.FLOAT), "present.0.decoder.key", [1, 2 * length])
    dec.output(dec.const([0.0]), "present.1.decoder.key", [1])
    dec.save(folder / "decoder_model_fp16.onnx")

    past = Graph("decoder_with_past")
    pids = past.input("input_ids", [1, 1], TensorProto.INT64)
    position = past.input("cache_position", [1], TensorProto.INT64)
    past_script = past.input("past_key_values.0.decoder.key", [1, 2 * length])
    counter = past.input("past_key_values.1.decoder.key", [1])
    if extra_past_input:
        past.input("past_key_values.9.decoder.key", [1])
    done = past.op("Cast", counter, to=TensorProto.INT64)
    step = past.op("Add", done, past.ints(1))
    # A cache position that disagrees with the counter moves the index far out of the script.
    mismatch = past.op("Sub", past.op("Sub", position, past.ints(2)), step)
    index = past.op("Add", step, past.op("Mul", mismatch, past.ints(100000)))
    if failing_past:
        index = past.op("Add", index, past.ints(100000))
    tokens = past.op("Cast", past_script, to=TensorProto.INT64)
    scripted = past.op("Gather", tokens, index, axis=1)                                    # [1, 1]
    second = past.op("Gather", tokens, past.op("Add", index, past.ints(length)), axis=1)   # [1, 1]
    # Fed anything but the token it gave last, the decoder ends the text.
    fed_back = past.op("Equal", pids, past.op("Gather", tokens, done, axis=1))
    token = past.op("Where", fed_back, scripted, past.const([[WHISPER_END]], np.int64))
    second = past.op("Where", fed_back, second, past.const([[WHISPER_NO_CHOICE]], np.int64))
    past.output(past.op("Add", one_hot(past, token, 40.0), one_hot(past, second, 20.0)), "logits", [1, 1, rows])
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


# --- Subject cut-out (model folder models/sam2) -----------------------------------------------------
#
# The five models of a SAM 2.1 video export with its names and shapes, and a constants.json.
# vision_encoder.onnx: the normalised frame [1, 3, 1024, 1024] averaged over squares of 4, 8 and 16
#   pixels; channel c of every map repeats colour plane c % 3 (0 red, 1 green, 2 blue): "feats0"
#   [1, 32, 256, 256] and "feats1" [1, 64, 128, 128] the 4- and 8-pixel averages, "feats2_no_mem"
#   [1, 256, 64, 64] the 16-pixel averages, "feats2" the same negated, "vision_pos_embed" half the
#   16-pixel averages plus the channel index.
# mask_decoder.onnx: "high_res_mask" [1, 1, 1024, 1024] holds the logits of the union of discs of
#   radius 96 model pixels, one around each point labelled 1 (include), less holes of radius 48
#   around each point labelled 0 (exclude): the smaller of the largest (96^2 - d^2) / (2 x 96) over
#   the included points and the smallest (d^2 - 48^2) / (2 x 48) over the excluded ones (d: distance
#   from the pixel centre; no included point: nothing is on). Other labels take no part. When the
#   first label is -1 (a tracked frame) the mask is instead the disc around the centroid of the
#   positive values of the image embedding's channel 0; "iou" [1, 1] = 0.1 x the number of points;
#   "object_score_logits" [1, 1] = the largest value of the embedding's channel 1 (a frame with
#   nothing bright has no object); "object_pointer" [1, 256] = the embedding's mean per channel.
# memory_encoder.onnx: "memory_tokens" [4096, 1, 64] = channels 0 to 63 of the image features, token
#   by token, plus 1000 for the seed frame (conditioning flag 1), plus the object score, plus 100 x the
#   share of the mask's logits above 0; "memory_pos" [4096, 1, 64] = channels 64 to 127 likewise,
#   without the additions.
# memory_attention.onnx: the current tokens [4096, 1, 256] negated, back in the [1, 256, 64, 64]
#   layout, so a tracked frame's embedding is its feats2_no_mem again.
# pointer_tpos.onnx: row j of the output [16, 64] = relative position j plus the column index.
# constants.json: row r of the temporal encoding holds (r + 1) x 1000 plus the column index; the
#   model's name ends in "base-plus".

SAM2_DISC_RADIUS = 96.0
SAM2_HOLE_RADIUS = 48.0
SAM2_OFF = 1.0e4  # a logit beyond every disc's and hole's
SAM2_CONSTANTS = {
    "image_size": 1024, "feat_size": 64, "hidden_dim": 256, "mem_dim": 64, "num_maskmem": 7,
    "max_object_pointers": 16,
    "memory_temporal_positional_encoding": [[(r + 1) * 1000 + c for c in range(64)] for r in range(7)],
    "model": "sam2.1-hiera-base-plus",
}


def sam2_vision_encoder(path, feats2_pool=16):
    g = Graph("vision_encoder")
    x = g.input("image", [1, 3, 1024, 1024])

    def pooled(k):
        return g.op("AveragePool", x, kernel_shape=[k, k], strides=[k, k])

    def repeat(source, channels, scale=1.0, bias=None):
        w = np.zeros((channels, 3, 1, 1), dtype=np.float32)
        w[np.arange(channels), np.arange(channels) % 3] = scale
        inputs = [source, g.const(w)] + ([g.const(bias)] if bias is not None else [])
        return g.op("Conv", *inputs)

    p16 = pooled(16)
    g.output(repeat(pooled(4), 32), "feats0", [1, 32, 256, 256])
    g.output(repeat(pooled(8), 64), "feats1", [1, 64, 128, 128])
    side = 1024 // feats2_pool
    g.output(repeat(p16 if feats2_pool == 16 else pooled(feats2_pool), 256, -1.0), "feats2", [1, 256, side, side])
    g.output(repeat(p16, 256), "feats2_no_mem", [1, 256, 64, 64])
    g.output(repeat(p16, 256, 0.5, np.arange(256, dtype=np.float32)), "vision_pos_embed", [1, 256, 64, 64])
    g.save(path)


def sam2_mask_decoder(path, logits="disc", flat_mask=False, iou_values=1, pointer_values=256):
    """logits "disc" (see above) or "flat": three 256 x 256 masks, the first holding the mean of the
    embedding's channel 0 everywhere, the other two 100 (on). flat_mask gives the mask as one
    dimension; iou_values 0 an empty "iou"; pointer_values < 256 a shorter "object_pointer"."""
    g = Graph("mask_decoder")
    g.input("high_res_feats_0", [1, 32, 256, 256])
    g.input("high_res_feats_1", [1, 64, 128, 128])
    emb = g.input("image_embed", [1, 256, 64, 64])
    coords = g.input("point_coords", [1, 1, "N", 2])
    labels = g.input("point_labels", [1, 1, "N"], TensorProto.INT32)

    def channel(c):
        return g.op("Slice", emb, g.ints(c), g.ints(c + 1), g.ints(1))

    if logits == "disc":
        pixels = np.arange(1024, dtype=np.float32) + 0.5

        def squared_distances(x, y):
            """[k, 1024, 1024] from centres x and y of shape [k]."""
            dx = g.op("Sub", g.const(pixels.reshape(1, 1, 1024)), g.op("Reshape", x, g.ints(-1, 1, 1)))
            dy = g.op("Sub", g.const(pixels.reshape(1, 1024, 1)), g.op("Reshape", y, g.ints(-1, 1, 1)))
            return g.op("Add", g.op("Mul", dx, dx), g.op("Mul", dy, dy))

        def disc(d2, r):
            return g.op("Div", g.op("Sub", g.const(r * r), d2), g.const(2.0 * r))

        points = g.op("Reshape", coords, g.ints(-1, 2))                                      # [N, 2]
        d2 = squared_distances(g.op("Gather", points, g.ints(0), axis=1), g.op("Gather", points, g.ints(1), axis=1))
        marks = g.op("Reshape", labels, g.ints(-1, 1, 1))                                    # [N, 1, 1]
        included = g.op("Where", g.op("Equal", marks, g.const([1], np.int32)), disc(d2, SAM2_DISC_RADIUS),
                        g.const(-SAM2_OFF))
        excluded = g.op("Where", g.op("Equal", marks, g.const([0], np.int32)),
                        g.op("Neg", disc(d2, SAM2_HOLE_RADIUS)), g.const(SAM2_OFF))
        prompted = g.op("Min", g.op("ReduceMax", included, axes=[0], keepdims=0),
                        g.op("ReduceMin", excluded, axes=[0], keepdims=0))                  # [1024, 1024]

        label = g.op("Reshape", g.op("Slice", labels, g.ints(0), g.ints(1), g.ints(2)), g.ints(1))
        tracked = g.op("Equal", label, g.const([-1], np.int32))
        weight = g.op("Relu", channel(0))
        grid = (np.arange(64, dtype=np.float32) + 0.5) * 16.0
        total = g.op("Add", g.op("ReduceSum", weight, keepdims=0), g.const(1e-6))
        cx = g.op("Div", g.op("ReduceSum", g.op("Mul", weight, g.const(grid.reshape(1, 1, 1, 64))), keepdims=0), total)
        cy = g.op("Div", g.op("ReduceSum", g.op("Mul", weight, g.const(grid.reshape(1, 1, 64, 1))), keepdims=0), total)
        centred = g.op("Reshape", disc(squared_distances(cx, cy), SAM2_DISC_RADIUS), g.ints(1024, 1024))
        mask = g.op("Reshape", g.op("Where", tracked, centred, prompted), g.ints(1, 1, 1024, 1024))
        shape = [1, 1, 1024, 1024]
    else:
        level = g.op("ReduceMean", channel(0), keepdims=0)
        first = g.op("Expand", level, g.ints(1, 1, 256, 256))
        on = g.op("Expand", g.const(100.0), g.ints(1, 2, 256, 256))
        mask = g.op("Concat", first, on, axis=1)
        shape = [1, 3, 256, 256]
    if flat_mask:
        mask = g.op("Reshape", mask, g.ints(-1))
        shape = [int(np.prod(shape))]
    g.output(mask, "high_res_mask", shape)

    count = g.op("Cast", g.op("Slice", g.op("Shape", coords), g.ints(2), g.ints(3)), to=TensorProto.FLOAT)
    iou = g.op("Reshape", g.op("Mul", count, g.const(0.1)), g.ints(1, 1))
    if iou_values == 0:
        iou = g.op("Slice", iou, g.ints(0), g.ints(0), g.ints(1))
    g.output(iou, "iou", [1, iou_values])
    g.output(g.op("Reshape", g.op("ReduceMax", channel(1), keepdims=0), g.ints(1, 1)),
             "object_score_logits", [1, 1])
    pointer = g.op("ReduceMean", emb, axes=[2, 3], keepdims=0)
    if pointer_values < 256:
        pointer = g.op("Slice", pointer, g.ints(0), g.ints(pointer_values), g.ints(1))
    g.output(pointer, "object_pointer", [1, pointer_values])
    g.save(path)


def sam2_memory_encoder(path, token_count=4096, position_count=4096, with_positions=True):
    g = Graph("memory_encoder")
    feats = g.input("vision_features", [1, 256, 64, 64])
    logits = g.input("masks", [1, 1, 1024, 1024])
    score = g.input("object_score_logits", [1, 1])
    conditioning = g.input("is_conditioning_frame", [])

    def tokens(first, count):
        part = g.op("Slice", feats, g.ints(first), g.ints(first + 64), g.ints(1))
        t = g.op("Transpose", g.op("Reshape", part, g.ints(1, 64, 4096)), perm=[2, 0, 1])
        if count < 4096:
            t = g.op("Slice", t, g.ints(0), g.ints(count), g.ints(0))
        return t

    # The score and the mask's share of positive logits raise every value, so that a memory shows
    # which score and which mask it was encoded with.
    share = g.op("ReduceMean", g.op("Cast", g.op("Greater", logits, g.const(0.0)), to=TensorProto.FLOAT), keepdims=0)
    memory = g.op("Add", tokens(0, token_count), g.op("Mul", conditioning, g.const(1000.0)))
    memory = g.op("Add", g.op("Add", memory, score), g.op("Mul", share, g.const(100.0)))
    g.output(memory, "memory_tokens", [token_count, 1, 64])
    if with_positions:
        g.output(tokens(64, position_count), "memory_pos", [position_count, 1, 64])
    g.save(path)


def sam2_memory_attention(path, side=64):
    g = Graph("memory_attention")
    current = g.input("current_vision_feat", [4096, 1, 256])
    positions = g.input("current_vision_pos_embed", [4096, 1, 256])
    memory = g.input("memory", [28736, 1, 64])
    memory_positions = g.input("memory_pos_embed", [28736, 1, 64])
    layout = g.op("Reshape", g.op("Transpose", current, perm=[1, 2, 0]), g.ints(1, 256, 64, 64))
    unused = g.const(0.0)
    for value in (positions, memory, memory_positions):
        unused = g.op("Add", unused, g.op("Mul", g.op("ReduceMean", value, keepdims=0), g.const(0.0)))
    out = g.op("Add", g.op("Neg", layout), unused)
    if side < 64:
        out = g.op("Slice", out, g.ints(0, 0), g.ints(side, side), g.ints(2, 3))
    g.output(out, "image_embed", [1, 256, side, side])
    g.save(path)


def sam2_pointer_encoder(path, columns=64):
    g = Graph("pointer_tpos")
    relative = g.input("rel_pos", [16])
    out = g.op("Add", g.op("Unsqueeze", relative, g.ints(1)),
               g.const(np.arange(columns, dtype=np.float32).reshape(1, columns)))
    g.output(out, "temporal_code", [16, columns])
    g.save(path)


@standin("sam2")
def sam2_disc(folder):
    sam2_vision_encoder(folder / "vision_encoder.onnx")
    sam2_mask_decoder(folder / "mask_decoder.onnx")
    sam2_memory_encoder(folder / "memory_encoder.onnx")
    sam2_memory_attention(folder / "memory_attention.onnx")
    sam2_pointer_encoder(folder / "pointer_tpos.onnx")
    write_json(folder / "constants.json", SAM2_CONSTANTS)


@standin("sam2-parts")
def sam2_parts(folder):
    # Files that tests put in place of one of the five of "sam2" (the part before the first "-" is the
    # file they replace).
    sam2_mask_decoder(folder / "mask_decoder-flat.onnx", logits="flat")
    sam2_mask_decoder(folder / "mask_decoder-one-dimension.onnx", flat_mask=True)
    sam2_mask_decoder(folder / "mask_decoder-empty-iou.onnx", iou_values=0)
    sam2_mask_decoder(folder / "mask_decoder-short-pointer.onnx", pointer_values=128)
    sam2_vision_encoder(folder / "vision_encoder-short-feats2.onnx", feats2_pool=32)
    sam2_memory_encoder(folder / "memory_encoder-short-tokens.onnx", token_count=2048)
    sam2_memory_encoder(folder / "memory_encoder-short-positions.onnx", position_count=2048)
    sam2_memory_encoder(folder / "memory_encoder-no-positions.onnx", with_positions=False)
    sam2_memory_attention(folder / "memory_attention-short.onnx", side=32)
    sam2_pointer_encoder(folder / "pointer_tpos-short.onnx", columns=32)
    # A decoder without the labels input: four inputs where five are fed.
    g = Graph("mask_decoder")
    for name, shape in (("high_res_feats_0", [1, 32, 256, 256]), ("high_res_feats_1", [1, 64, 128, 128]),
                        ("image_embed", [1, 256, 64, 64])):
        g.input(name, shape)
    coords = g.input("point_coords", [1, 1, "N", 2])
    g.output(g.op("Mul", coords, g.const(0.0)), "high_res_mask", [1, 1, "N", 2])
    g.save(folder / "mask_decoder-four-inputs.onnx")


# --- Face detector and landmarker (model folder models/face) ---------------------------------------
#
# face_detector.onnx: input [1, 3, S, S], planes blue, green, red, bytes 0..255. For each stride s the
#   cell of column i and row j reads the input pixel (i s + s/2, j s + s/2), a marker: "cls_s" and
#   "obj_s" [1, n n, 1] are its blue / 255 (so the score is the blue level), "bbox_s" [1, n n, 4] puts
#   the box's centre on the cell centre (offsets 0.5) with a width of max(red, 1) input pixels and a
#   height of max(h, 1), h the red of the pixel right of the marker when not 0, else the marker's red
#   (a square box), and the first two of the five key points in "kps_s" [1, n n, 10] lie a quarter
#   cell either side of the centre along the angle (green - 128) / 127 x pi / 2.
# face_landmark.onnx: input [1, 3, N, N], red, green, blue / 255. The face is every pixel with
#   red + green > 0.3 and blue < 0.5; the left eye the pixels with red > 0.5, green < 0.5, blue < 0.2;
#   the right eye red > 0.5, green < 0.5, blue 0.2 to 0.5. Each region gives its centroid (pixel centres
#   at + 0.5) and the radius of a disc of its area. "output_mesh_identity" [1, 1404]: 468 points
#   (x, y, 0) at the face's centroid, except the 36 outline points on a circle of the face's radius
#   starting at the top and running clockwise (10 on top, 152 at the bottom), mouth points 13 and 14
#   at 0.45 and 0.55 radii below the centroid, 61 and 291 at 0.3 radii left and right of 0.5 below.
#   "output_left_iris" / "output_right_iris" [1, 10]: the eye's centroid, then the rim points 1.3, 1.1,
#   0.9 and 0.7 eye radii right, below, left and above it (one eye radius on average, which no three
#   of them give). "conv_faceflag" [1, 1] = 8 x (g - 0.5), g the largest green level among pixels with
#   red below 0.5 and blue below 0.1 (the skin, which no blend with an eye makes greener).

FACE_OUTLINE = [10, 338, 297, 332, 284, 251, 389, 356, 454, 323, 361, 288, 397, 365, 379, 378, 400, 377,
                152, 148, 176, 149, 150, 136, 172, 58, 132, 93, 234, 127, 162, 21, 54, 103, 67, 109]
FACE_CONSTANTS = {"detector_input_size": 128, "landmark_input_size": 64}


def face_detector(path, size, strides=(8, 16, 32), short_output=None, missing_output=None):
    """short_output ("cls_16") gives that output half its values; missing_output leaves it out."""
    g = Graph("face_detector")
    x = g.input("input", [1, 3, size, size])
    for s in strides:
        n = size // s

        def marker(plane, right=0):
            p = g.op("Slice", x, g.ints(plane, s // 2, s // 2 + right), g.ints(plane + 1, size, size),
                     g.ints(1, 2, 3), g.ints(1, s, s))
            return g.op("Reshape", p, g.ints(1, n * n, 1))

        blue, green, red = marker(0), marker(1), marker(2)
        beside = marker(2, right=1)
        red_height = g.op("Where", g.op("Greater", beside, g.const(0.0)), beside, red)
        level = g.op("Mul", blue, g.const(1.0 / 255.0))
        angle = g.op("Mul", g.op("Sub", green, g.const(128.0)), g.const(math.pi / 2.0 / 127.0))
        cos = g.op("Mul", g.op("Cos", angle), g.const(0.25))
        sin = g.op("Mul", g.op("Sin", angle), g.const(0.25))
        half = g.op("Add", g.op("Mul", level, g.const(0.0)), g.const(0.5))
        zero = g.op("Mul", level, g.const(0.0))

        def log_side(value):
            return g.op("Log", g.op("Mul", g.op("Max", value, g.const(1.0)), g.const(1.0 / s)))

        outputs = {
            f"cls_{s}": (level, 1),
            f"obj_{s}": (g.op("Identity", level), 1),
            f"bbox_{s}": (g.op("Concat", half, half, log_side(red), log_side(red_height), axis=2), 4),
            f"kps_{s}": (g.op("Concat", g.op("Sub", half, cos), g.op("Sub", half, sin), g.op("Add", half, cos),
                              g.op("Add", half, sin), *([zero] * 6), axis=2), 10),
        }
        for name, (value, width) in outputs.items():
            if name == missing_output:
                continue
            cells = n * n
            if name == short_output:
                cells //= 2
                value = g.op("Slice", value, g.ints(0), g.ints(cells), g.ints(1))
            g.output(value, name, [1, cells, width])
    g.save(path)


def face_landmark(path, size, mesh_points=468, iris_points=5, with_flag=True):
    g = Graph("face_landmark")
    x = g.input("input_1", [1, 3, size, size])

    def plane(c):
        return g.op("Slice", x, g.ints(c), g.ints(c + 1), g.ints(1))

    red, green, blue = plane(0), plane(1), plane(2)

    def above(value, level):
        return g.op("Cast", g.op("Greater", value, g.const(level)), to=TensorProto.FLOAT)

    def below(value, level):
        return g.op("Cast", g.op("Less", value, g.const(level)), to=TensorProto.FLOAT)

    def both(*masks):
        out = masks[0]
        for m in masks[1:]:
            out = g.op("Mul", out, m)
        return out

    face = both(above(g.op("Add", red, green), 0.3), below(blue, 0.5))
    left = both(above(red, 0.5), below(green, 0.5), below(blue, 0.2))
    right = both(above(red, 0.5), below(green, 0.5), above(blue, 0.2), below(blue, 0.5))
    skin = both(below(red, 0.5), below(blue, 0.1))
    grid = np.arange(size, dtype=np.float32) + 0.5

    def region(mask):
        """[1, 4]: centroid x, centroid y, radius of a disc of the region's area, 1."""
        area = g.op("ReduceSum", mask, keepdims=0)
        total = g.op("Add", area, g.const(1e-6))
        cx = g.op("Div", g.op("ReduceSum", g.op("Mul", mask, g.const(grid.reshape(1, 1, 1, size))), keepdims=0), total)
        cy = g.op("Div", g.op("ReduceSum", g.op("Mul", mask, g.const(grid.reshape(1, 1, size, 1))), keepdims=0), total)
        radius = g.op("Sqrt", g.op("Div", area, g.const(math.pi)))
        one = g.const([[1.0]])
        return g.op("Concat", *[g.op("Reshape", v, g.ints(1, 1)) for v in (cx, cy, radius)], one, axis=1)

    def points(offsets, count, stride):
        """A [4, stride * count] matrix placing point p at the centroid plus offsets[p] radii."""
        m = np.zeros((4, stride * count), dtype=np.float32)
        for p in range(count):
            ox, oy = offsets.get(p, (0.0, 0.0))
            m[0, stride * p] = 1.0
            m[1, stride * p + 1] = 1.0
            m[2, stride * p] = ox
            m[2, stride * p + 1] = oy
        return g.const(m)

    mesh = {13: (0.0, 0.45), 14: (0.0, 0.55), 61: (-0.3, 0.5), 291: (0.3, 0.5)}
    for k, index in enumerate(FACE_OUTLINE):
        phi = -math.pi / 2.0 + 2.0 * math.pi * k / len(FACE_OUTLINE)
        mesh[index] = (math.cos(phi), math.sin(phi))
    iris = {1: (1.3, 0.0), 2: (0.0, 1.1), 3: (-0.9, 0.0), 4: (0.0, -0.7)}
    g.output(g.op("MatMul", region(face), points(mesh, mesh_points, 3)), "output_mesh_identity", [1, 3 * mesh_points])
    g.output(g.op("MatMul", region(left), points(iris, iris_points, 2)), "output_left_iris", [1, 2 * iris_points])
    g.output(g.op("MatMul", region(right), points(iris, iris_points, 2)), "output_right_iris", [1, 2 * iris_points])
    if with_flag:
        level = g.op("ReduceMax", g.op("Mul", green, skin), keepdims=0)
        flag = g.op("Mul", g.op("Sub", level, g.const(0.5)), g.const(8.0))
        g.output(g.op("Reshape", flag, g.ints(1, 1)), "conv_faceflag", [1, 1])
    g.save(path)


@standin("face")
def face_small(folder):
    # A 128-pixel detector and a 64-pixel landmark model, set through constants.json.
    face_detector(folder / "face_detector.onnx", 128)
    face_landmark(folder / "face_landmark.onnx", 64)
    write_json(folder / "constants.json", FACE_CONSTANTS)


@standin("face-full-size")
def face_full_size(folder):
    # The default input sizes (640 and 192), for the benchmark.
    face_detector(folder / "face_detector.onnx", 640)
    face_landmark(folder / "face_landmark.onnx", 192)
    write_json(folder / "constants.json", {})


@standin("face-parts")
def face_parts(folder):
    # Files that tests put in place of one of "face" (the part before the first "-" is the file).
    face_detector(folder / "face_detector-short-cls16.onnx", 128, short_output="cls_16")
    face_detector(folder / "face_detector-no-kps32.onnx", 128, missing_output="kps_32")
    face_landmark(folder / "face_landmark-short-mesh.onnx", 64, mesh_points=400)
    face_landmark(folder / "face_landmark-short-iris.onnx", 64, iris_points=4)
    face_landmark(folder / "face_landmark-no-flag.onnx", 64, with_flag=False)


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
