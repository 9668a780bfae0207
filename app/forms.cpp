#include "forms.h"

#include "fCode.h"
#include "fSobre.h"
#include "fVarnel.h"

void CreateForms() {
    frmArdivo = new TfrmArdivo;
    fCodificador = new TfCodificador(frmArdivo->txtTexto);
    // Owned by the main window, the credits window is its transient: no taskbar entry of its own,
    // and it is minimized and restored with it.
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
