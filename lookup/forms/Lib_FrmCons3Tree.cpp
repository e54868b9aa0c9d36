#include "lookup/forms/Lib_FrmCons3Tree.h"

#include "data/DB_Dll.h"
#include "lookup/ArbolConsulta.h"
#include "platform/ado/Recordset.h"
#include "platform/ado/StatementPump.h"
#include "platform/controls/FormularioDiferido.h"
#include "platform/controls/Twips.h"
#include "platform/controls/VbKeys.h"
#include "platform/ui/qt/FuenteFormularios.h"
#include "platform/ui/qt/QtBackend.h"
#include "platform/util/UtilTexto.h"
#include "platform/vb/Constants.h"
#include "platform/vb/ErrorTail.h"
#include "startup/TrataError.h"
#include "startup/forms/AvisoEspera.h"
#include "startup/forms/CargaViva.h"
#include "startup/forms/LecturaConAviso.h"

#include <QComboBox>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>

#include <cmath>
#include <functional>
#include <optional>

namespace {

// The border of a sizable tool window, in twips: the designed width is the
// window's outer one, Qt's the client area's.
constexpr int kMarcoAncho = 120;
// The client area holds the whole of the buttons' frame (the designed
// outer height is a little short of it here).
constexpr int kAltoCliente = 4095 + 615;

} // namespace

Lib_FrmCons3Tree::Lib_FrmCons3Tree()
{
    setObjectName(QStringLiteral("Lib_FrmCons3Tree"));
    setWindowTitle(QStringLiteral("Consulta..."));
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);
    const int ancho = 5910 - kMarcoAncho;
    resize(ctl::Px(ancho), ctl::Px(kAltoCliente));

    picFields = new QWidget(this);
    picFields->setObjectName(QStringLiteral("picFields"));
    // The panel ends where the buttons' frame begins (its contents end above).
    picFields->setGeometry(ctl::Twips(0, 0, std::min(5955, ancho), 4095));
    auto *caja = new QComboBox(picFields);
    caja->setObjectName(QStringLiteral("CmbSearch(0)"));
    caja->setEditable(true);
    caja->setInsertPolicy(QComboBox::InsertAlphabetically);
    caja->setToolTip(QStringLiteral("F5 realiza nueva busqueda"));
    caja->setGeometry(ctl::Twips(0, 0, std::min(5895, ancho), 315));
    caja->installEventFilter(this);
    caja->lineEdit()->installEventFilter(this);
    connect(caja, &QComboBox::editTextChanged, this, [this] { CmbSearch_Change(0); });
    connect(caja, &QComboBox::activated, this, [this] { CmbSearch_Change(0); });
    CmbSearch.push_back(caja);
    TreeV = new ctl::TreeView(picFields);
    TreeV->setObjectName(QStringLiteral("TreeV"));
    TreeV->setGeometry(ctl::Twips(0, 330, std::min(5895, ancho), 3705));
    lblFieldName = new QLabel(picFields);
    lblFieldName->setObjectName(QStringLiteral("lblFieldName"));
    lblFieldName->setFont(ui::FuenteFormularios(8));
    lblFieldName->hide();

    Frame1 = new QFrame(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setFrameShape(QFrame::NoFrame);
    Frame1->setGeometry(ctl::Twips(0, 4095, std::min(6180, ancho), 615));
    const ctl::AspectoBoton botones{.fuente = ui::FuenteFormularios(8)};
    CmdAceptar = ctl::Boton(Frame1, "CmdAceptar", QStringLiteral("&Aceptar"), ctl::Twips(120, 0, 1695, 495), botones);
    CmdAceptar->setDefault(true);
    CmdCancelar = ctl::Boton(Frame1, "CmdCancelar", QStringLiteral("&Cancelar"), ctl::Twips(2040, 0, 1695, 495), botones);
    CmdNueva = ctl::Boton(Frame1, "CmdNueva", QStringLiteral("&Nueva Busqueda"), ctl::Twips(3915, 0, 1695, 495), botones);

    MNU_Emergente = new QMenu(this);
    MNU_Emergente->setObjectName(QStringLiteral("MNU_Emergente"));
    MNU_Emergente->addAction(QStringLiteral("Llenar Con Posibles Valores"))->setObjectName(QStringLiteral("MNU_Llena"));
    MNU_Emergente->addSeparator()->setObjectName(QStringLiteral("MNU_Separador"));
    MNU_Emergente->addAction(QStringLiteral("Cancelar"))->setObjectName(QStringLiteral("MNU_Cancelar"));

    connect(CmdAceptar, &QPushButton::clicked, this, [this] { CmdAceptar_Click(); });
    connect(CmdCancelar, &QPushButton::clicked, this, [this] { CmdCancelar_Click(); });
    connect(CmdNueva, &QPushButton::clicked, this, [this] { CmdNueva_Click(); });
    connect(TreeV, &ctl::TreeView::DblClick, this, [this] { TreeV_DblClick(); });
    connect(TreeV, &ctl::TreeView::NodeCheck, this, [this](ctl::Node n) { TreeV_NodeCheck(n); });

    setTabOrder(CmbSearch[0], TreeV);
    setTabOrder(TreeV, CmdAceptar);
    setTabOrder(CmdAceptar, CmdCancelar);
    setTabOrder(CmdCancelar, CmdNueva);

    if (const QScreen *pantalla = QGuiApplication::primaryScreen()) {
        QRect r = geometry();
        r.moveCenter(pantalla->availableGeometry().center());
        move(r.topLeft());
    }
}

Lib_FrmCons3Tree::~Lib_FrmCons3Tree() = default;

// ---------------------------------------------------------------- loading

lookup::ResultadoArbol Lib_FrmCons3Tree::Mostrar(const lookup::ParametrosArbol &p)
{
    Sql = p.Sql;
    CampoDevuelto = p.CampoDevuelto;
    CheckBoxes = p.CheckBoxes;
    Form_Load();
    CmbSearch[0]->setFocus(Qt::OtherFocusReason);
    ui::ShowModal(*this);
    lookup::ResultadoArbol r;
    r.ValorDevuelto = ValorDevuelto;
    r.Valores = Valores;
    Form_Unload();
    return r;
}

void Lib_FrmCons3Tree::showModal()
{
    ui::qt::RunModal(*this);
}

void Lib_FrmCons3Tree::Form_Load()
{
    vb::Tail tail(QStringLiteral("FORM_LOAD"), TrataErrorTail);
    Valores = QVariantList();
    tail.step([&] { TreeV->ClearNodes(); });
    tail.step([&] { TreeV->setCheckBoxes(CheckBoxes); });
    tail.step([&] {
        if (lookup::EsConsultaFamilias(Sql))
            ArmarTreeVFamilias();
        else
            ArmarTreeVAutomatico();
    });
}

void Lib_FrmCons3Tree::ArmarTreeVFamilias()
{
    Armar(true);
}

void Lib_FrmCons3Tree::ArmarTreeVAutomatico()
{
    Armar(false);
}

void Lib_FrmCons3Tree::Armar(bool familias)
{
    vb::Tail tail(familias ? QStringLiteral("ArmarTreeVFamilias") : QStringLiteral("ArmarTreeVAutomatico"), TrataErrorTail);
    ado::Recordset rs;
    std::vector<lookup::FilaArbol> filas;
    bool leido = false;
    // A tree of a large table takes a while: one notice, shown once the wait
    // has lasted a moment, through the read and the making of the nodes; its
    // Cancelar stops either and leaves the root alone, with nothing told.
    std::optional<AvisoEspera> aviso(std::in_place, QStringLiteral("Consulta"), QStringLiteral("Buscando..."));
    bool seguido = true;
    const std::function<bool()> seguir = [&] { return seguido = seguido && !ado::PumpRunningStatement(); };
    // The window stays alive only while the nodes are made, never while a
    // fault is reported.
    const auto vivo = [&](const std::function<void()> &trabajo) {
        return [&, trabajo] {
            CargaViva viva([&] { return aviso->Cancelada(); });
            trabajo();
        };
    };
    lookup::ArbolArmado arbol;
    std::vector<ctl::NewChildNode> nodos;
    const bool listo = tail.run({
        [&] {
            TreeV->ClearNodes();
            TreeV->setLineStyle(ctl::TreeView::tvwRootLines);
            TreeV->setStyle(ctl::TreeView::tvwTreelinesPlusMinusPictureText);
            TreeV->setCheckBoxes(CheckBoxes);
        },
        [&] { TreeV->AddNode(QString(), ctl::TreeView::tvwFirst, lookup::kClaveRaiz, lookup::kTextoRaiz).setExpanded(true); },
        [&] {
            if (familias)
                Sql = lookup::SentenciaFamilias();
        },
        [&] { leido = LeeConAviso(*gConexion, Sql, rs, *aviso); },
        // A statement the database refused has been reported: the root stays alone.
        vivo([&] {
            if (leido && rs.State() != 0 && !rs.Eof() && lookup::FilasArbol(rs, familias, filas, seguir))
                arbol = lookup::ArmaArbol(filas, familias, seguir);
        }),
        vivo([&] {
            if (!seguido)
                return;
            filas = {};
            nodos.reserve(arbol.nodos.size());
            for (lookup::NodoArbol &n : arbol.nodos)
                nodos.push_back({std::move(n.padre), std::move(n.clave), std::move(n.texto)});
            arbol.nodos = {};
            TreeV->AddChildNodes(nodos, seguir);
        }),
    });
    aviso.reset();
    if (!listo || !leido)
        return;
    tail.step([&] { gConexion->CierraRecordset(rs); });
    if (!seguido)
        return;
    const QString texto = lookup::AvisoArbol(arbol);
    if (!texto.isEmpty())
        ui::MsgBox(texto, vb::vbExclamation, QStringLiteral("Aviso al Operador"));
}

// -------------------------------------------------------- searching, keys

void Lib_FrmCons3Tree::CmbSearch_Change(int Index)
{
    auto tail = vb::Tail::Skipping(QStringLiteral("CmbSearch_Change"));
    tail.step([&] {
        QStringList textos;
        textos.reserve(TreeV->NodeCount());
        for (int i = 1; i <= TreeV->NodeCount(); ++i)
            textos << TreeV->Nodes(i).Text();
        const int k = lookup::BuscaNodo(textos, CmbSearch[size_t(Index)]->currentText());
        if (k < 0)
            return;
        ctl::Node n = TreeV->Nodes(k + 1);
        TreeV->setSelectedItem(n);
        n.EnsureVisible();
    });
}

void Lib_FrmCons3Tree::CmbSearch_KeyDown(int Index, short &KeyCode, short)
{
    auto tail = vb::Tail::Skipping(QStringLiteral("CmbSearch_KeyDown"));
    QComboBox *caja = CmbSearch[size_t(Index)];
    if (KeyCode == ctl::vbKey::F5) {
        KeyCode = 0;
        tail.step([&] {
            caja->setProperty("DataField", QStringLiteral("Descripcion"));
            Sql = lookup::ReconsultaArbol(Sql, caja->property("DataField").toString(), caja->currentText());
            caja->setEditText(QString());
            Form_Load();
        });
    } else if (KeyCode == ctl::vbKey::Down || KeyCode == ctl::vbKey::Up || KeyCode == ctl::vbKey::PageDown ||
               KeyCode == ctl::vbKey::PageUp) {
        KeyCode = 0;
        TreeV->setFocus();
    }
}

void Lib_FrmCons3Tree::TreeV_NodeCheck(ctl::Node Node)
{
    auto tail = vb::Tail::Skipping(QStringLiteral("TreeV_NodeCheck"));
    tail.step([&] {
        const bool marcado = Node.Checked();
        // Every descendant takes the state, however deep it hangs.
        std::function<void(const ctl::Node &)> baja = [&](const ctl::Node &padre) {
            for (ctl::Node h = padre.Child(); !h.IsNothing(); h = h.Next()) {
                h.setChecked(marcado);
                baja(h);
            }
        };
        baja(Node);
    });
}

void Lib_FrmCons3Tree::TreeV_DblClick()
{
    CmdAceptar_Click();
}

// ---------------------------------------------------------- accept, cancel

void Lib_FrmCons3Tree::CmdAceptar_Click()
{
    vb::Tail tail(QStringLiteral("CmdAceptar_Click"), TrataErrorTail);
    const bool ok = tail.step([&] {
        if (CheckBoxes) {
            if (!Valores)
                Valores = QVariantList();
            for (int i = 1; i <= TreeV->NodeCount(); ++i) {
                const ctl::Node n = TreeV->Nodes(i);
                QString v;
                if (n.Checked() && lookup::ValorMarcadoArbol(CampoDevuelto, lookup::CodigoDeClave(n.Key()), v))
                    Valores->append(v);
            }
            return;
        }
        // No node, or the root: nothing chosen.
        const ctl::Node n = TreeV->SelectedItem();
        if (n.IsNothing() || n.Key() == lookup::kClaveRaiz)
            return;
        ValorDevuelto = lookup::ValorElegidoArbol(CampoDevuelto, lookup::CodigoDeClave(n.Key()));
    });
    if (ok)
        hide();
}

void Lib_FrmCons3Tree::CmdCancelar_Click()
{
    ValorDevuelto = QString();
    CmpsDevueltos.reset();
    Valores.reset();
    hide();
}

void Lib_FrmCons3Tree::reject()
{
    CmdCancelar_Click();
}

void Lib_FrmCons3Tree::CmdNueva_Click()
{
    auto tail = vb::Tail::Skipping(QStringLiteral("CmdNueva_Click"));
    tail.step([&] {
        if (lookup::EsConsultaFamilias(Sql))
            ArmarTreeVFamilias();
        else
            ArmarTreeVAutomatico();
    });
}

void Lib_FrmCons3Tree::Form_Unload()
{
    // An error is shown and the unloading goes on.
    vb::Tail tail(QStringLiteral("Form_Unload"), [](const vb::ErrorVB &e, const QString &) {
        ui::MsgBox(e.Description(), vb::vbCritical, QStringLiteral("Aviso al Operador"));
        return int(vb::vbIgnore);
    });
    tail.step([&] { TreeV->ClearNodes(); });
}

bool Lib_FrmCons3Tree::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::KeyPress && (o == CmbSearch[0] || o == CmbSearch[0]->lineEdit())) {
        // Only the search box's keys; Escape goes on to the dialog.
        ctl::PuenteTeclas puente;
        puente.cajaKeyDown = [this](short &codigo, short shift) { CmbSearch_KeyDown(0, codigo, shift); };
        puente.escapeDelFormulario = false;
        if (ctl::PasaTecla(*static_cast<QKeyEvent *>(e), CmbSearch[0]->lineEdit(), puente))
            return true;
    }
    return QDialog::eventFilter(o, e);
}

namespace lookup {

void InstalaDialogoArbol()
{
    EstableceDialogoArbol([] { return std::make_unique<Lib_FrmCons3Tree>(); });
}

} // namespace lookup
