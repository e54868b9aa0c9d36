"""What the README says of the build holds for this tree: the number of
steps it gives for the program is near the build's own count of them, and
every command the README's fuzz paragraph names is a target of the tree.

  test_readme.py SOURCE_DIR BUILD_DIR
"""
import os
import re
import subprocess
import sys
import unittest

SOURCE, BUILD = sys.argv[1], sys.argv[2]


def readme():
    with open(os.path.join(SOURCE, 'README.md'), encoding='utf-8') as f:
        return f.read()


class Readme(unittest.TestCase):
    def test_pasos_del_programa(self):
        m = re.search(r'\(about (\d+) for the program\)', readme())
        self.assertIsNotNone(m, 'the README no longer gives the program\'s build steps')
        dicho = int(m.group(1))
        # Every command ninja runs for the program from a clean folder.
        r = subprocess.run(['ninja', '-C', BUILD, '-t', 'commands', 'app'], stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE, text=True)
        self.assertEqual(r.returncode, 0, r.stderr)
        pasos = len([l for l in r.stdout.splitlines() if l.strip()])
        self.assertLessEqual(abs(pasos - dicho), max(10, pasos // 10),
                             f'README says about {dicho} steps, the build has {pasos}')

    def test_objetivos_del_fuzz(self):
        m = re.search(r'--target (fuzz_[a-z_]+(?: fuzz_[a-z_]+)*)', ' '.join(readme().split()))
        self.assertIsNotNone(m)
        with open(os.path.join(SOURCE, 'tests', 'fuzz', 'CMakeLists.txt'), encoding='utf-8') as f:
            fuzz = f.read()
        for objetivo in m.group(1).split():
            self.assertRegex(fuzz, r'add_executable\(\s*' + objetivo + r'\b', objetivo)


if __name__ == '__main__':
    unittest.main(argv=sys.argv[:1])
