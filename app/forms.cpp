#include "forms.h"

#include "fCode.h"
#include "fSobre.h"
#include "fVarnel.h"

void CreateForms(const Memo::Settings& editor) {
    frmArdivo = new TfrmArdivo(nullptr, editor);
    // Owned by the main window, the encoder dialog and the credits window are its transients: no
    // taskbar entry of their own, kept above it, and minimized and restored with it.
    fCodificador = new TfCodificador(frmArdivo->txtTexto, frmArdivo);
    frmArdivo->ShareAccessKeys(fCodificador);
    frmSobre = new TfrmSobre(frmArdivo);
}

void DestroyForms() {
    delete frmSobre;
    frmSobre = nullptr;
    delete fCodificador;
    fCodificador = nullptr;
    delete frmArdivo;
    frmArdivo = nullptr;
}
