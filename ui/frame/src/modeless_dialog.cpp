/*
 * Ending the dialog destroys its window; PostNcDestroy then deletes the object, so no caller may.
 */
#include "frame/modeless_dialog.h"

void CModelessDialog::DoDataExchange(CDataExchange*) {}

void CModelessDialog::PostNcDestroy() { delete this; }

void CModelessDialog::OnOK() {
  if (UpdateData(true)) DestroyWindow();
}

void CModelessDialog::OnCancel() { DestroyWindow(); }
