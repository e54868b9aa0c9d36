#include "quickentry/forms/FrmArtAlta.h"
void FrmArtAlta::ActualizarDatos() {}
void FrmArtAlta::AltaArticulos() {}
bool FrmArtAlta::Falla(const QString &) { return false; }
