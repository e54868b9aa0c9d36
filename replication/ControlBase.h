#pragma once
// The SQL script runner Ejecutar and its progress painter. Ejecutar reads a
// script file, cuts it into batches (or statements, line by line), fills
// in its placeholders, asks the operator key before a table is dropped or
// emptied, runs everything on the main connection gConexion and writes the
// errors it does not expect into a log in the temporary folder.
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// What the painter hands the picture box: the caption and the part of the
// box's width the bar covers (0 to 1).
struct DibujoBarra {
    QString texto;
    double fraccion = 0;
};

// The picture box a progress bar is painted on.
class CajaEstado {
public:
    virtual ~CajaEstado() = default;
    virtual void PintaBarra(const DibujoBarra &dibujo) = 0;
};

// A form that shows the runner's progress: its controls are looked up by
// name, as the runner finds "picStatus".
class FormularioEstado {
public:
    virtual ~FormularioEstado() = default;
    // nullptr when the form has no such box.
    virtual CajaEstado *CajaPorNombre(const QString &nombre) = 0;
};

// The last value PintaBarra was given (0 until the first).
extern float gUltimoValorBarra;

// Runs the script file Archivo. Frm: where the progress shows (nullptr:
// nowhere). Buscar: only the batches that contain it (case ignored); empty
// for all. Permitir: destructive commands run without asking; set true once
// the operator typed the key. PorLinea: line mode instead of batches.
// An empty Archivo does nothing.
void Ejecutar(const QString &Archivo, FormularioEstado *Frm, const QString &Buscar, bool &Permitir, bool PorLinea);
// The same with a Permitir the caller does not keep.
inline void Ejecutar(const QString &Archivo, FormularioEstado *Frm, const QString &Buscar, bool &&Permitir,
                     bool PorLinea)
{
    bool p = Permitir;
    Ejecutar(Archivo, Frm, Buscar, p, PorLinea);
}

// Paints "picStatus" of Frm with the last value; nothing without a form.
// A form without the box raises run-time error 438.
void MuestraEstado(const QString &Texto, FormularioEstado *Frm);

// Paints the bar of Valor out of Maximo (-1: the last value) with the
// caption Texto and its percentage; without SinAjuste 0% shows as 1% and
// 100% as 99%.
void PintaBarra(CajaEstado &Pic, float Valor = -1, float Maximo = 100, std::optional<bool> SinAjuste = std::nullopt,
                const QString &Texto = QString());

// The path of this run's error log: the TEMP folder (blanks trimmed), else
// the installation's temporary folder, and "Script<h><m><s>.TXT".
QString RutaLogScript();

// The notice box the runner tells the operator through (the start-up
// forms' notice box with its Si and No, installed by the runner's forms):
// true when the operator chose Si. Without one, a plain message box titled
// as the notice box, which answers true.
using FuncionAviso = std::function<bool(const QString &mensaje, short estilo, const QString &titulo, short espera)>;
void EstableceAvisoScript(FuncionAviso f);

// The notice of a run that lasts, with its Cancelar (the program's progress
// notice, installed by the runner's forms): shown the run's progress line
// and where it is in the file now and then; true once the operator stopped
// the run. A stopped run runs nothing more and ends as after its last
// statement.
class CartelScript {
public:
    virtual ~CartelScript() = default;
    virtual bool Muestra(const QString &estado, const QString &lugar) = 0;
};
using FabricaCartelScript = std::function<std::unique_ptr<CartelScript>(const QString &titulo)>;
void EstableceCartelScript(FabricaCartelScript f);
