"""Saved transformations written by the program's --save, read by the
package: the lists it transforms come out as --apply writes them (every
model and correction, the decimals, --no-hausbrandt), its reals are the
file's exact texts, it pickles, and it refuses what --apply refuses with
the same message."""

import json
import os
import pickle
import random
import shutil
import subprocess
import tempfile
import unittest

import numpy as np

import vexfit
from vexfit import coordinate_text

PROGRAM = os.environ.get("TRANSFORMACJA")
HERE = os.path.dirname(os.path.abspath(__file__))
EXAMPLE = os.path.join(HERE, "..", "..", "examples", "powiat")


def run(*args):
    return subprocess.run([PROGRAM, *args], capture_output=True)


def python_apply(saved, data, decimals=None, correct=True):
    out, _, _ = vexfit.lists.transform_lines(saved, vexfit.lists.split_lines(data),
                                             saved.decimals if decimals is None else decimals, correct=correct)
    return b"".join(out)


@unittest.skipUnless(PROGRAM and vexfit.REAL is np.longdouble, "needs the program and 80-bit reals")
class SavedByTheProgram(unittest.TestCase):
    # folder name: the run's options
    RUNS = {"v1": [], "none": ["--correction", "none"], "hausbrandt": ["--correction", "hausbrandt"],
            "collocation": ["--correction", "collocation"], "tps": ["--correction", "tps"],
            "polynomial2": ["--model", "2", "--degree", "2", "--decimals", "3"],
            "isometric": ["--model", "3", "--decimals", "2"]}

    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="saved-test-")
        cls.files = {}
        for name, options in cls.RUNS.items():
            folder = os.path.join(cls.tmp, name)
            os.mkdir(folder)
            for f in ("xy1", "xy2"):
                shutil.copy(os.path.join(EXAMPLE, f), folder)
            path = os.path.join(cls.tmp, name + ".json")
            r = run("--run", "--folder", folder, *options, "--save", path)
            assert r.returncode == 0, r.stderr
            cls.files[name] = path
        cls.list = os.path.join(cls.tmp, "powiat", "xy1")
        os.makedirs(os.path.dirname(cls.list))
        shutil.copy(os.path.join(EXAMPLE, "xy1"), cls.list)
        with open(cls.list, "rb") as f:
            cls.data = f.read()

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp)

    def program_apply(self, path, *options):
        out = os.path.join(self.tmp, "out.txt")
        r = run("--apply", path, "--in", self.list, "--out", out, "--quiet", *options)
        self.assertIn(r.returncode, (0, 1), r.stderr)
        with open(out, "rb") as f:
            return f.read()

    def test_lists_come_out_as_the_program_writes_them(self):
        for name, path in self.files.items():
            saved = vexfit.load(path)
            self.assertEqual(saved.version, 1 if name in ("v1", "polynomial2", "isometric") else 2)
            for options, decimals, correct in (((), None, True), (("--decimals", "2"), 2, True),
                                               (("--decimals", "9"), 9, True), (("--no-hausbrandt",), None, False)):
                with self.subTest(file=name, options=options):
                    want = self.program_apply(path, *options)
                    self.assertEqual(python_apply(saved, self.data, decimals, correct), want)
        # The corrections differ: none of them is silently another.
        outputs = {name: python_apply(vexfit.load(self.files[name]), self.data, 9)
                   for name in ("v1", "none", "collocation", "tps")}
        self.assertEqual(len(set(outputs.values())), 4)
        self.assertEqual(python_apply(vexfit.load(self.files["hausbrandt"]), self.data, 9), outputs["v1"])

    def test_reals_are_the_files_exact_texts(self):
        with open(self.files["collocation"], encoding="utf-8") as f:
            j = json.load(f)
        s = vexfit.load(self.files["collocation"])
        exact = coordinate_text.parse
        self.assertEqual(s.centring, tuple(exact(j["centring"][k + "_exact"]) for k in ("scale", "xo", "yo", "Xo", "Yo")))
        for k, c in enumerate(j["coefficients"]):
            self.assertEqual((s.coefficients[k], s.cofactors[k], s.mean_errors[k]),
                             (exact(c["value_exact"]), exact(c["cofactor_exact"]), exact(c["mean_error_exact"])))
            self.assertEqual(s.coefficient_names[k], c["name"])
        p = j["control_points"]["points"][7]
        self.assertEqual((s.names[7], s.x1[7], s.vy[7]), (p["name"], exact(p["x1_exact"]), exact(p["vy_exact"])))
        self.assertEqual(s.correction["c0"], exact(j["correction"]["c0_exact"]))
        self.assertEqual(s.correction["covariance"], j["correction"]["covariance"])
        # The restored fit reports the file's reals, and transforms as the
        # fit of its control points.
        np.testing.assert_array_equal(s.fit.coefficients, s.coefficients)
        np.testing.assert_array_equal(s.fit.residuals[0], s.vx)
        x, y = s.x1 + np.longdouble("123.4567"), s.y1 - np.longdouble("89.0123")
        for got, want in zip(s.fit.transform(x, y), s.fit._factored.transform(x, y)):
            np.testing.assert_array_equal(got, want)

    def test_pickled_transformation_transforms_alike(self):
        for name in ("v1", "tps"):
            s = vexfit.load(self.files[name])
            again = pickle.loads(pickle.dumps(s))
            x, y = s.x1[:5] + 250, s.y1[:5] - 125
            for got, want in zip(again.transform(x, y), s.transform(x, y)):
                np.testing.assert_array_equal(got, want)
            self.assertEqual(again.diagnose().critical, s.diagnose().critical)

    def refusal(self, text):
        """(the package's message, the program's exit status and message)"""
        path = os.path.join(self.tmp, "edited.json")
        with open(path, "wb") as f:
            f.write(text)
        with self.assertRaises(vexfit.SavedTransformationError) as e:
            vexfit.load(path)
        r = run("--apply", path, "--in", self.list, "--out", os.path.join(self.tmp, "refused.txt"))
        program = r.stderr.decode("utf-8").strip().splitlines()
        return str(e.exception), r.returncode, program[0] if program else ""

    def edited(self, change, name="v1"):
        with open(self.files[name], encoding="utf-8") as f:
            j = json.load(f)
        change(j)
        return json.dumps(j, ensure_ascii=False, indent=2).encode("utf-8")

    def test_refusals_are_the_programs(self):
        def residual(j):
            p = j["control_points"]["points"][3]
            p["vx_exact"] = vexfit.saved.exact_text(coordinate_text.parse(p["vx_exact"]) + np.longdouble("0.001"))
            p["vx"] = float(coordinate_text.parse(p["vx_exact"]))

        def coordinate(j):
            p = j["control_points"]["points"][5]
            p["x2_exact"] = vexfit.saved.exact_text(coordinate_text.parse(p["x2_exact"]) + np.longdouble("0.01"))
            p["x2"] = float(coordinate_text.parse(p["x2_exact"]))

        def fewer(j):
            j["control_points"]["points"] = j["control_points"]["points"][:20]
            j["control_points"]["count"] = 20
            j["model"]["redundancy"] = 2 * 20 - 4

        def plain(j):
            j["centring"]["scale"] = j["centring"]["scale"] * (1 + 2 ** -50)

        def deep(j):
            nested = 1
            for _ in range(12):
                nested = [nested]
            j["extra"] = nested

        edits = [
            ("version", lambda j: j.update(version=4)),
            ("residual", residual),
            ("coordinate", coordinate),
            ("fewer points", fewer),
            ("plain number", plain),
            ("correction in version 1", lambda j: j.update(correction={"kind": "none"})),
            ("version 2 without correction", lambda j: j.update(version=2)),
            ("unknown correction", lambda j: j.update(version=2, correction={"kind": "kriging"})),
            ("depth", deep),
            ("count", lambda j: j["control_points"].update(count=24)),
            ("unknowns", lambda j: j["model"].update(unknowns=5)),
            ("degree as a real", lambda j: j["model"].update(degree=1.0)),
            ("flag as an integer", lambda j: j.update(decimals=True)),
            ("exact text", lambda j: j["control_points"]["points"][0].update(x1_exact="5750000,5")),
            ("name", lambda j: j["control_points"]["points"][0].update(name="ż" * 33)),
            ("hash", lambda j: j["inputs"].update(xy1_sha256="ABC")),
            ("not an object", lambda j: j["control_points"]["points"].__setitem__(2, 7)),
            ("too many values", lambda j: j.update(extra=list(range(100001)))),
        ]
        for what, change in edits:
            with self.subTest(edit=what):
                mine, status, theirs = self.refusal(self.edited(change))
                self.assertEqual(status, 2)
                self.assertEqual("transformacja: " + mine, theirs)
        # Texts that are no JSON as the program reads it: the same verdict,
        # the byte named by each parser.
        good = open(self.files["v1"], "rb").read()
        broken = [good.replace(b'"scale": ', b'"scale": NaN, "x": ', 1), good[:-40], b"\xff" + good,
                  good.replace(b'"program": "', b'"program": "\\ud800', 1),
                  good.replace(b'"decimals": 4', b'"decimals": 4e999', 1),
                  good.replace(b'"points": [', b'"points": [], "points": [', 1)]
        for text in broken:
            with self.subTest(text=text[:60]):
                mine, status, theirs = self.refusal(text)
                self.assertEqual(status, 2)
                prefix = mine.split(" (bajt")[0]
                self.assertTrue(theirs.startswith("transformacja: " + prefix), (mine, theirs))

    def test_mutated_files_get_the_programs_verdict(self):
        rng = random.Random(16)
        good = open(self.files["none"], "rb").read()
        path = os.path.join(self.tmp, "mutated.json")
        verdicts = set()
        for k in range(150):
            data = bytearray(good)
            for _ in range(rng.randint(1, 3)):
                at = rng.randrange(len(data))
                kind = rng.randrange(4)
                if kind == 0:
                    data[at] = rng.randrange(256)
                elif kind == 1:
                    del data[at:at + rng.randint(1, 40)]
                elif kind == 2:
                    data[at:at] = data[at:at + rng.randint(1, 40)]
                else:  # a digit of a number changed
                    digits = [i for i in range(at, min(at + 400, len(data))) if 48 <= data[i] <= 57]
                    if digits:
                        data[rng.choice(digits)] = rng.randrange(48, 58)
            with open(path, "wb") as f:
                f.write(data)
            try:
                vexfit.load(path)
                mine = 0
            except vexfit.SavedTransformationError:
                mine = 2
            r = run("--apply", path, "--in", self.list, "--out", os.path.join(self.tmp, "mutated.txt"), "--quiet")
            self.assertEqual(mine, 0 if r.returncode in (0, 1) else r.returncode, (k, r.stderr))
            verdicts.add(mine)
        self.assertEqual(verdicts, {0, 2})

    def test_a_good_file_with_a_byte_order_mark_loads(self):
        path = os.path.join(self.tmp, "bom.json")
        with open(path, "wb") as f:
            f.write(b"\xef\xbb\xbf" + open(self.files["v1"], "rb").read())
        self.assertEqual(python_apply(vexfit.load(path), self.data), self.program_apply(path))

    def test_a_conversion_through_proj_is_refused_with_its_reason(self):
        # The package fits and applies, but performs no PROJ step: a file
        # of version 3 is refused by name, not read without its conversion.
        path = os.path.join(self.tmp, "v3.json")
        with open(path, "wb") as f:
            f.write(self.edited(lambda j: j.update(version=3)))
        with self.assertRaises(vexfit.SavedTransformationError) as e:
            vexfit.load(path)
        self.assertIn("przeliczeniem układów przez PROJ", str(e.exception))


if __name__ == "__main__":
    unittest.main()
