#include "forms.h"

#include "fCode.h"
#include "fSobre.h"
#include "fVarnel.h"

void CreateForms() {
    frmArdivo = new TfrmArdivo;
    fCodificador = new TfCodificador(frmArdivo->txtTexto);
    frmSobre = new TfrmSobre;
}

void DestroyForms() {
    delete frmSobre;
    frmSobre = nullptr;
    delete fCodificador;
    fCodificador = nullptr;
    delete frmArdivo;
    frmArdivo = nullptr;
}
