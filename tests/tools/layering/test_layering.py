"""The layering checker, run over small trees: each case writes a top
CMakeLists.txt and a few sources, then checks the exit code and which
includes were reported."""
import os
import subprocess
import sys
import tempfile
import unittest

CHECKER = os.path.join(os.path.dirname(__file__), '..', '..', '..', 'tools', 'layering')

ORDER = """add_subdirectory(low)
add_subdirectory(mid)
add_subdirectory(high)
add_subdirectory(tools)
#   layering outside: tools
#   layering allows: mid -> high (kept on purpose)
"""

CASES = [
    # name, files, expected exit code, reported lines (FILE:LINE: FROM -> TO)
    ('downward and own includes pass',
     {'low/a.h': '#pragma once\n',
      'mid/b.cpp': '#include "low/a.h"\n#include "b.h"\n#include <vector>\n',
      'mid/b.h': '',
      'high/c.cpp': '#include "mid/b.h"\n#include "low/a.h"\n'},
     0, []),
    ('a planted upward include fails',
     {'low/a.h': '',
      'low/sub/d.cpp': '#include "low/a.h"\n\n  #  include "high/c.h"\n',
      'high/c.h': ''},
     1, ['low/sub/d.cpp:3: low -> high']),
    ('a relative include climbing up fails',
     {'low/a.cpp': '#include "../mid/b.h"\n', 'mid/b.h': ''},
     1, ['low/a.cpp:1: low -> mid']),
    ('the stated exception passes, only in its own direction',
     {'mid/b.cpp': '#include "high/c.h"\n', 'high/c.h': '',
      'low/a.cpp': '#include "high/c.h"\n'},
     1, ['low/a.cpp:1: low -> high']),
    ('folders outside the order are not checked',
     {'tools/t.cpp': '#include "high/c.h"\n', 'high/c.h': '',
      'other/o.cpp': '#include "high/c.h"\n'},
     0, []),
    ('a folder kept free of statements fails on a header, the connection or a statement',
     {'high/CMakeLists.txt': '# the forms only show\n#   layering no statements: forms\n',
      'high/forms/v.cpp': '#include "data/DB_Dll.h"\n'
                          '// gCnn named in a comment is no use\n'
                          'void f() { gConexion->gCnn.Execute(QStringLiteral("  select 1")); }\n'
                          '#include "platform/ado/Recordset.h"\n'
                          'auto q = R"x(WITH t AS (SELECT 1) SELECT * FROM t)x";\n'
                          'void g() { db.AbrirRecordsetPropio(s, rs); }\n'},
     1, ['high/forms/v.cpp:1: high/forms runs a statement',
         'high/forms/v.cpp:3: high/forms runs a statement',
         'high/forms/v.cpp:3: high/forms runs a statement',
         'high/forms/v.cpp:3: high/forms runs a statement',
         'high/forms/v.cpp:4: high/forms runs a statement',
         'high/forms/v.cpp:5: high/forms runs a statement',
         'high/forms/v.cpp:6: high/forms runs a statement']),
    ('a clean folder kept free of statements passes, and the rest of its layer may run them',
     {'high/CMakeLists.txt': '#   layering no statements: forms\n',
      'high/forms/w.cpp': '#include "low/a.h"\n#include "high/loader.h"\n'
                          '/* SELECT in a comment,\n   gConexion too */\n'
                          'auto t = QStringLiteral("Seleccionar todo"), u = "Actualizar";\n'
                          'char c = \'"\'; int n = 1\'000; auto r = R"(borrar: DELETE)";\n'
                          'loader.Carga(); gCnnOtra = 0;\n',
      'high/loader.h': '', 'low/a.h': '',
      'high/loader.cpp': '#include "data/DB_Dll.h"\nvoid f() { gConexion->gCnn.Execute("DELETE FROM T"); }\n'},
     0, []),
    ('a layer orders its sub-folders by its add_subdirectory lines when it says so',
     {'low/CMakeLists.txt': '#   layering sub-folders\nadd_subdirectory(base)\nadd_subdirectory(top)\n',
      'low/base/x.cpp': '#include "low/top/y.h"\n#include "x.h"\n', 'low/base/x.h': '',
      'low/top/y.h': '#include "low/base/x.h"\n',
      'mid/CMakeLists.txt': 'add_subdirectory(b)\nadd_subdirectory(a)\n',
      'mid/b/p.cpp': '#include "mid/a/q.h"\n', 'mid/a/q.h': ''},
     1, ['low/base/x.cpp:1: low/base -> low/top']),
    ('a named order of sub-folders is checked at each depth, relative includes too',
     {'low/CMakeLists.txt': '#   layering sub-folders\nadd_subdirectory(base)\nadd_subdirectory(top)\n',
      'low/top/CMakeLists.txt': '#   layering order: first second\n',
      'low/top/first/a.cpp': '#include "low/top/second/b.h"\n#include "../second/b.h"\n#include "low/base/c.h"\n',
      'low/top/first/deeper/d.cpp': '#include "low/top/second/b.h"\n#include "low/top/first/a.h"\n',
      'low/top/first/a.h': '', 'low/top/second/b.h': '#include "low/top/first/a.h"\n', 'low/base/c.h': ''},
     1, ['low/top/first/a.cpp:1: low/top/first -> low/top/second',
         'low/top/first/a.cpp:2: low/top/first -> low/top/second',
         'low/top/first/deeper/d.cpp:1: low/top/first -> low/top/second']),
    ('a folder may include only the headers of a lower one it is given',
     {'low/CMakeLists.txt': '#   layering sub-folders\n#   layering only: top -> base: api.h sub/more.h\n'
                            'add_subdirectory(base)\nadd_subdirectory(top)\n',
      'low/top/z.cpp': '#include "low/base/api.h"\n#include "low/base/sub/more.h"\n#include "low/base/inner.h"\n',
      'low/top/w/v.h': '#include "low/base/sub/other.h"\n',
      'low/base/api.h': '', 'low/base/inner.h': '', 'low/base/sub/more.h': '', 'low/base/sub/other.h': ''},
     1, ['low/top/z.cpp:3: low/top -> low/base',
         'low/top/w/v.h:1: low/top -> low/base']),
    ('an upward use allowed from one file to one header, and no other',
     {'low/CMakeLists.txt': '#   layering sub-folders\n#   layering allows: base/factory.cpp -> top/entry.h\n'
                            'add_subdirectory(base)\nadd_subdirectory(top)\n',
      'low/base/factory.cpp': '#include "low/top/entry.h"\n#include "low/top/other.h"\n',
      'low/base/x.cpp': '#include "low/top/entry.h"\n',
      'low/top/entry.h': '', 'low/top/other.h': ''},
     1, ['low/base/factory.cpp:2: low/base -> low/top',
         'low/base/x.cpp:1: low/base -> low/top']),
    ('a folder kept free of statements includes no header of the engine or its statement text',
     {'high/CMakeLists.txt': '#   layering no statements: forms\n',
      'high/forms/e.cpp': '#include "platform/engine/run/SqliteEngine.h"\n#include "platform/sqltext/SqlTokenizer.h"\n'
                          '#include "platform/util/Texto.h"\n'},
     1, ['high/forms/e.cpp:1: high/forms runs a statement',
         'high/forms/e.cpp:2: high/forms runs a statement']),
]


def run_checker(root):
    return subprocess.run([sys.executable, CHECKER, root], capture_output=True, text=True)


class LayeringTest(unittest.TestCase):
    def test_cases(self):
        for name, files, code, reported in CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as root:
                with open(os.path.join(root, 'CMakeLists.txt'), 'w') as f:
                    f.write(ORDER)
                for path, text in files.items():
                    os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
                    with open(os.path.join(root, path), 'w') as f:
                        f.write(text)
                r = run_checker(root)
                self.assertEqual(r.returncode, code, r.stdout + r.stderr)
                got = [line.split(' (')[0] for line in r.stdout.splitlines()]
                self.assertEqual(got, reported)

    def test_unreadable_order_is_an_error(self):
        with tempfile.TemporaryDirectory() as root:
            self.assertEqual(run_checker(root).returncode, 2)
            with open(os.path.join(root, 'CMakeLists.txt'), 'w') as f:
                f.write('project(x)\n')
            self.assertEqual(run_checker(root).returncode, 2)

    def test_a_rule_naming_a_missing_path_is_an_error(self):
        rules = ['#   layering order: base gone\n',
                 '#   layering order: base top\n#   layering allows: base/moved.cpp -> top\n',
                 '#   layering order: base top\n#   layering only: top -> base: renamed.h\n']
        for rule in rules:
            with self.subTest(rule), tempfile.TemporaryDirectory() as root:
                for path, text in {'CMakeLists.txt': ORDER, 'low/CMakeLists.txt': rule,
                                   'low/base/a.h': '', 'low/top/b.h': ''}.items():
                    os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
                    with open(os.path.join(root, path), 'w') as f:
                        f.write(text)
                r = run_checker(root)
                self.assertEqual(r.returncode, 2, r.stdout + r.stderr)
                self.assertIn('not there', r.stderr)


if __name__ == '__main__':
    unittest.main()
