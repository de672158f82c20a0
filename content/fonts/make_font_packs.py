#!/usr/bin/env python3
"""The font packs of the built-in text styles, made at build time from packages.

Each family of fontpacks.json becomes one folder holding "family.json", its faces and its licence
text, in the form the font catalogue reads. Faces come from Debian's font packages where Debian has
the family, otherwise from the npm fontsource packs that scripts/setup unpacks: those are WOFF2
files split by script, so the Latin and Latin Extended parts of each face are merged into one
TrueType face here, named so that all faces of a family register under the family's own name.

  make_font_packs.py build PACKS.json FONTSOURCE_DIR OUTPUT_DIR STAMP
  make_font_packs.py fontsource PACKS.json     (the npm packs to fetch: "name version" lines)

A family whose sources are missing is left out with a warning; the others are still built.
"""

import json
import os
import shutil
import sys
import tempfile

WEIGHT_NAMES = {100: "Thin", 200: "ExtraLight", 300: "Light", 400: "Regular", 500: "Medium",
                600: "SemiBold", 700: "Bold", 800: "ExtraBold", 900: "Black"}
# The fontsource subsets merged into each face: enough for the accented letters of the languages
# written with the Latin script.
SUBSETS = ("latin", "latin-ext")
LICENSE_FILE = "LICENSE.txt"


def warn(message):
    print("make_font_packs: " + message, file=sys.stderr)


def style_name(weight, italic):
    name = WEIGHT_NAMES.get(weight, str(weight))
    if italic:
        return "Italic" if weight == 400 else name + " Italic"
    return name


def rename(font, family, weight, italic):
    """Gives a face its family's name and its own weight and slant, in the name table and the
    style bits, so that the font database files every face of the pack under one family."""
    style = style_name(weight, italic)
    ribbi = weight in (400, 700)
    legacy_family = family if ribbi else family + " " + WEIGHT_NAMES.get(weight, str(weight))
    legacy_style = ("Bold " if weight == 700 else "") + ("Italic" if italic else "")
    legacy_style = legacy_style.strip() or "Regular"
    postscript = (family + "-" + style).replace(" ", "")
    name = font["name"]
    for record_id in (1, 2, 4, 6, 16, 17, 21, 22):
        name.removeNames(nameID=record_id)
    for record_id, text in ((1, legacy_family), (2, legacy_style), (4, family + " " + style),
                            (6, postscript), (16, family), (17, style)):
        name.setName(text, record_id, 3, 1, 0x409)
        name.setName(text, record_id, 1, 0, 0)
    os2 = font["OS/2"]
    os2.usWeightClass = weight
    selection = os2.fsSelection & ~(0x01 | 0x20 | 0x40)
    if italic:
        selection |= 0x01
    if weight == 700:
        selection |= 0x20
    if not italic and weight != 700:
        selection |= 0x40
    os2.fsSelection = selection
    font["head"].macStyle = (0x01 if weight >= 700 else 0) | (0x02 if italic else 0)


def fontsource_face(package_dir, package, family, weight, italic, target):
    """Merges the face's subsets into one TrueType file; False when its files are missing."""
    from fontTools.merge import Merger
    from fontTools.ttLib import TTFont

    slant = "italic" if italic else "normal"
    sources = [os.path.join(package_dir, "files", "%s-%s-%d-%s.woff2" % (package, subset, weight, slant))
               for subset in SUBSETS]
    sources = [path for path in sources if os.path.exists(path)]
    if not sources:
        return False
    with tempfile.TemporaryDirectory() as work:
        plain = []
        for index, source in enumerate(sources):
            font = TTFont(source)
            font.flavor = None
            path = os.path.join(work, "%d.ttf" % index)
            font.save(path)
            plain.append(path)
        try:
            merged = Merger().merge(plain) if len(plain) > 1 else TTFont(plain[0])
        except Exception as error:  # fontTools raises many kinds; the Latin part alone still serves
            warn("%s: merging %s failed (%s); Latin only" % (package, os.path.basename(sources[0]), error))
            merged = TTFont(plain[0])
        rename(merged, family, weight, italic)
        merged.save(target)
    return True


def build_family(spec, fontsource_dir, output_dir):
    pack_dir = os.path.join(output_dir, spec["id"])
    if os.path.isdir(pack_dir):
        shutil.rmtree(pack_dir)
    os.makedirs(pack_dir)
    faces = []
    if "debian" in spec:
        licence = os.path.join("/usr/share/doc", spec["debian"], "copyright")
        for face in spec["faces"]:
            source = os.path.join(spec["dir"], face["file"])
            if not os.path.exists(source):
                warn("%s: %s missing (Debian package %s)" % (spec["family"], source, spec["debian"]))
                continue
            shutil.copyfile(source, os.path.join(pack_dir, face["file"]))
            faces.append({"file": face["file"], "weight": face["weight"], "italic": face.get("italic", False)})
    else:
        package = spec["fontsource"]
        package_dir = os.path.join(fontsource_dir, package)
        licence = os.path.join(package_dir, "LICENSE")
        for face in spec["faces"]:
            weight, italic = face["weight"], face.get("italic", False)
            name = "%s-%d%s.ttf" % (spec["id"], weight, "-italic" if italic else "")
            if not fontsource_face(package_dir, package, spec["family"], weight, italic, os.path.join(pack_dir, name)):
                warn("%s: no %s face in %s (run scripts/setup)" % (spec["family"], style_name(weight, italic), package_dir))
                continue
            faces.append({"file": name, "weight": weight, "italic": italic})
    if not faces or not os.path.exists(licence):
        warn("%s: left out, its faces or licence are missing" % spec["family"])
        shutil.rmtree(pack_dir)
        return
    shutil.copyfile(licence, os.path.join(pack_dir, LICENSE_FILE))
    manifest = {"id": spec["id"], "family": spec["family"], "category": spec["category"],
                "license": spec["license"], "order": spec["order"], "faces": faces}
    with open(os.path.join(pack_dir, "family.json"), "w", encoding="utf-8") as out:
        json.dump(manifest, out, indent=2)
        out.write("\n")


def main(argv):
    if len(argv) >= 3 and argv[1] == "fontsource":
        with open(argv[2], encoding="utf-8") as f:
            packs = json.load(f)
        for spec in packs["families"]:
            if "fontsource" in spec:
                print(spec["fontsource"], packs["fontsourceVersion"])
        return 0
    if len(argv) != 6 or argv[1] != "build":
        print(__doc__, file=sys.stderr)
        return 2
    packs_file, fontsource_dir, output_dir, stamp = argv[2:]
    with open(packs_file, encoding="utf-8") as f:
        packs = json.load(f)
    os.makedirs(output_dir, exist_ok=True)
    for spec in packs["families"]:
        build_family(spec, fontsource_dir, output_dir)
    with open(stamp, "w", encoding="utf-8") as out:
        out.write("\n".join(spec["id"] for spec in packs["families"]) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
