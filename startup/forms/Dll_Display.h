#pragma once
// The progress notice: a borderless, semi-transparent window with three
// centred lines, a looping busy animation and an optional Cancelar button.
// Long operations open it (CartelInicio), write their progress and poll for
// a cancel (CartelMostrar, which pumps events once so the button can be
// clicked) and close it (CartelCerrar). One program-wide instance, gCartel.
#include <QPixmap>
#include <QElapsedTimer>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <optional>
#include <vector>

class QLabel;
class QPushButton;
class QTimer;

class Lbf_CtrlDisplay : public QWidget {
    Q_OBJECT
public:
    Lbf_CtrlDisplay();

    std::vector<QLabel *> LblCtrol;    // the three lines, index 0 to 2
    QLabel *Image1 = nullptr;           // the current animation frame
    std::vector<QPixmap> ImageList1;    // frames 1 to 12 (index 0 unused)
    QPushButton *CmdDisplayCancelar = nullptr;
    QTimer *Timer1 = nullptr;

    short Contador() const { return contador_; }
    // The frame Image1 shows (1 to 12).
    int CuadroMostrado() const { return cuadro_; }

    void Form_Load();
    void Timer1_Timer();
    void CmdDisplayCancelar_Click();

private:
    void MuestraCuadro(int n);
    short contador_ = 0;
    int cuadro_ = 0;
};

class Dll_Display {
public:
    Dll_Display() = default;
    ~Dll_Display();
    Dll_Display(const Dll_Display &) = delete;
    Dll_Display &operator=(const Dll_Display &) = delete;

    void CartelInicio(const QString &Titulo, bool PermiteCancelar);
    // A line left out keeps its text; Null writes "".
    void CartelMostrar(bool &Cancelado, const std::optional<QVariant> &L1 = std::nullopt,
                       const std::optional<QVariant> &l2 = std::nullopt, const std::optional<QVariant> &l3 = std::nullopt);
    void CartelCerrar();
    // Its Cancelar was clicked since it was opened.
    bool Cancelado() const;
    void setSiempre_Visible(bool valor);

    // The window while one exists (tests and the main window's layout).
    Lbf_CtrlDisplay *Ventana() const { return ventana_; }

private:
    Lbf_CtrlDisplay &Asegura();
    void DeLaVentanaModal();
    static QVariant TextoSinNulo(const QVariant &valor);
    QPointer<Lbf_CtrlDisplay> ventana_;
    QElapsedTimer pintado_; // since the notice was last painted and pumped
};

extern Dll_Display gCartel;
