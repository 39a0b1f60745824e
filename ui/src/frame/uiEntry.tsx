// The page's start: appearance before anything is drawn, then either the
// full-window PDF preview (?preview=pdf) or the application frame.
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { PdfPreviewPage } from '../pdf/PdfPreviewPage';
import { applyAppearancePrefs, loadAppearancePrefs } from '../stores';
import { AppShell } from './AppShell';

export function isPdfPreview(search: string): boolean {
  return new URLSearchParams(search).get('preview') === 'pdf';
}

export function uiEntry(): void {
  applyAppearancePrefs(loadAppearancePrefs());
  const root = document.getElementById('root');
  if (!root) return;
  createRoot(root).render(<StrictMode>{isPdfPreview(window.location.search) ? <PdfPreviewPage /> : <AppShell />}</StrictMode>);
}
