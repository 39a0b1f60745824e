// The page's start: appearance before anything is drawn, then either the
// full-window PDF preview (?preview=pdf) or the application frame, whose
// first screen's loads are sent before it renders; the PDF renderer and the
// check of the ledger follow once that screen is drawn.
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { preloadPdfEngine } from '../pdf/engine';
import { PdfPreviewPage } from '../pdf/PdfPreviewPage';
import { startDashboardLoads } from '../screens/dashboard/startLoads';
import { applyAppearancePrefs, loadAppearancePrefs } from '../stores';
import { AppShell } from './AppShell';
import { checkLedgerOnceDrawn } from './ledgerCheck';
import { initialView } from './viewState';

export function isPdfPreview(search: string): boolean {
  return new URLSearchParams(search).get('preview') === 'pdf';
}

export function uiEntry(): void {
  applyAppearancePrefs(loadAppearancePrefs());
  const root = document.getElementById('root');
  if (!root) return;
  const preview = isPdfPreview(window.location.search);
  if (!preview) {
    const drawn = initialView.name === 'dashboard' ? startDashboardLoads() : null;
    if (drawn) preloadPdfEngine(drawn);
    checkLedgerOnceDrawn(drawn ?? Promise.resolve());
  }
  createRoot(root).render(<StrictMode>{preview ? <PdfPreviewPage /> : <AppShell />}</StrictMode>);
}
