"""tools/build on a small project of its own shape (folders at two depths
and a tests/ folder, each with a moc step): a build folder that lost one of
its folders, at any depth, is configured again and builds; a whole one is
not configured again."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

BUILD = os.path.join(os.path.dirname(__file__), '..', '..', '..', 'tools', 'build')


def qobject(name):
    """A header and a source whose class needs moc."""
    return {
        name + '.h': '#pragma once\n#include <QObject>\nclass %s : public QObject {\n    Q_OBJECT\n};\n' % name.upper(),
        name + '.cpp': '#include "%s.h"\n' % name,
    }


FILES = {
    'CMakeLists.txt': 'cmake_minimum_required(VERSION 3.16)\nproject(pequeno CXX)\n'
                      'find_package(Qt6 REQUIRED COMPONENTS Core)\nset(CMAKE_AUTOMOC ON)\n'
                      'add_subdirectory(a)\nadd_subdirectory(tests)\n',
    'a/CMakeLists.txt': 'add_library(a STATIC a.cpp)\ntarget_link_libraries(a PUBLIC Qt6::Core)\nadd_subdirectory(b)\n',
    'a/b/CMakeLists.txt': 'add_library(b STATIC b.cpp)\ntarget_link_libraries(b PUBLIC a)\n',
    'tests/CMakeLists.txt': 'add_subdirectory(interno)\n',
    'tests/interno/CMakeLists.txt': 'add_library(interno STATIC interno.cpp)\ntarget_link_libraries(interno PUBLIC b)\n',
}
for folder, name in (('a', 'a'), ('a/b', 'b'), ('tests/interno', 'interno')):
    for f, text in qobject(name).items():
        FILES[folder + '/' + f] = text


class ReconfiguresALostFolder(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp()
        for path, text in FILES.items():
            full = os.path.join(cls.tmp, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, 'w') as f:
                f.write(text)
        os.makedirs(os.path.join(cls.tmp, 'tools'))
        shutil.copy(BUILD, os.path.join(cls.tmp, 'tools', 'build'))
        cls.env = dict(os.environ, CMAKE_BUILD_PARALLEL_LEVEL='2')
        cls.env.pop('QV_BUILD_DIR', None)
        first = cls.run_build()
        assert first.returncode == 0, first.stderr

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    @classmethod
    def run_build(cls):
        return subprocess.run([os.path.join(cls.tmp, 'tools', 'build')], env=cls.env, capture_output=True, text=True)

    def test_lost_folders_at_any_depth(self):
        for lost in ('a', 'a/b', 'tests', 'tests/interno', 'a/b/CMakeFiles/b_autogen.dir'):
            with self.subTest(lost=lost):
                shutil.rmtree(os.path.join(self.tmp, 'build', lost))
                r = self.run_build()
                self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
                self.assertIn('configuring', r.stderr)
                self.assertNotIn('AutogenInfo.json', r.stdout + r.stderr)
                self.assertTrue(os.path.isdir(os.path.join(self.tmp, 'build', lost)))

    def test_a_whole_folder_is_not_configured_again(self):
        r = self.run_build()
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertNotIn('configuring', r.stderr)


if __name__ == '__main__':
    sys.exit(unittest.main())
