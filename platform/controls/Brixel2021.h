#pragma once
// The suite's record-command toolbar: a strip of buttons that raise one
// Click(word) with the command word of the button or shortcut used. Each
// command has an enable flag; a disabled command shows greyed and neither
// its button nor its key raises it.
//
// Commands, their enable properties, dispatch identifiers and keys:
//   NUEVO     HabilitaNuevo     1745027082  F3
//   BORRAR    HabilitaBorrar    1745027083  F6
//   GRABAR    HabilitaGrabar    1745027084  F2   (as the quick entry saves)
//   PLANILLA  HabilitaPlanilla  1745027085  F4
//   CONSULTAR HabilitaConsulta  1745027086  F5   (also CampoConTabla; as the quick entry looks up)
//   REPORTE   HabilitaReporte   1745027087  F8
//   CANCELAR  HabilitaCancelar  1745027088  Escape
//   CERRAR    HabilitaCerrar    1745027089  F10
// The forms switch the browse set (NUEVO, CERRAR) and the edit set (BORRAR,
// GRABAR, CANCELAR) through the identifiers.
//
// ModoBarra: 0 icons only, 1 icons with captions under them, 2 captions only.
#include <QString>
#include <QWidget>
#include <vector>

class QToolButton;

namespace ctl {

class Brixel2021 : public QWidget {
    Q_OBJECT
public:
    enum Comando { Nuevo, Borrar, Grabar, Planilla, Consultar, Reporte, Cancelar, Cerrar, NumComandos };
    static constexpr long kPrimerId = 1745027082;

    explicit Brixel2021(QWidget *parent = nullptr);

    // The command word of a command ("NUEVO" ...) and the command of a word
    // (any letter case; -1 for none).
    static QString Palabra(int comando);
    static int ComandoDePalabra(const QString &palabra);

    bool Habilitado(int comando) const;
    void setHabilitado(int comando, bool on);
    // By dispatch identifier; an unknown identifier raises run-time error 438.
    bool HabilitadoPorId(long dispId) const;
    void setHabilitadoPorId(long dispId, bool on);

    bool HabilitaNuevo() const { return Habilitado(Nuevo); }
    void setHabilitaNuevo(bool on) { setHabilitado(Nuevo, on); }
    bool HabilitaBorrar() const { return Habilitado(Borrar); }
    void setHabilitaBorrar(bool on) { setHabilitado(Borrar, on); }
    bool HabilitaGrabar() const { return Habilitado(Grabar); }
    void setHabilitaGrabar(bool on) { setHabilitado(Grabar, on); }
    bool HabilitaPlanilla() const { return Habilitado(Planilla); }
    void setHabilitaPlanilla(bool on) { setHabilitado(Planilla, on); }
    bool HabilitaConsulta() const { return Habilitado(Consultar); }
    void setHabilitaConsulta(bool on) { setHabilitado(Consultar, on); }
    bool HabilitaReporte() const { return Habilitado(Reporte); }
    void setHabilitaReporte(bool on) { setHabilitado(Reporte, on); }
    bool HabilitaCancelar() const { return Habilitado(Cancelar); }
    void setHabilitaCancelar(bool on) { setHabilitado(Cancelar, on); }
    bool HabilitaCerrar() const { return Habilitado(Cerrar); }
    void setHabilitaCerrar(bool on) { setHabilitado(Cerrar, on); }
    // Whether the focused field has a lookup table: the lookup command.
    bool CampoConTabla() const { return Habilitado(Consultar); }
    void setCampoConTabla(bool on) { setHabilitado(Consultar, on); }

    short ModoBarra() const { return modoBarra_; }
    void setModoBarra(short modo);

    // A key the form received (virtual-key code): runs the command bound to
    // it when that command is enabled. The key is not consumed.
    void ProcesarTecla(short keyCode);
    static short Tecla(int comando);

    // The button of a command (for placing focus or tests).
    QToolButton *Boton(int comando) const { return botones_[size_t(comando)]; }

signals:
    void Click(QString &Boton);

private:
    void raiseClick(int comando);

    std::vector<QToolButton *> botones_;
    short modoBarra_ = 1;
};

} // namespace ctl
