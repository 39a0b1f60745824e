// The full-window preview of the sample receipt (page query preview=pdf,
// with void=1 for the void sample), drawn with the default profile and
// template. Empty until the document is ready, and when it fails.
import { useEffect, useState } from 'react';
import { renderReceiptPreviewUrl } from './engine';
import { previewSampleReceipt } from './sample';

export function isVoidPreview(search: string): boolean {
  return new URLSearchParams(search).get('void') === '1';
}

export function PdfPreviewPage({ search = window.location.search }: { search?: string }) {
  const isVoid = isVoidPreview(search);
  const [url, setUrl] = useState<string | null>(null);

  useEffect(() => {
    let current: string | null = null;
    let closed = false;
    renderReceiptPreviewUrl(previewSampleReceipt(isVoid)).then(
      (made) => {
        if (closed) {
          URL.revokeObjectURL(made);
          return;
        }
        current = made;
        setUrl(made);
      },
      (error: unknown) => console.error(error),
    );
    return () => {
      closed = true;
      if (current !== null) URL.revokeObjectURL(current);
    };
  }, [isVoid]);

  if (url === null) return null;
  return <iframe title="pdf" src={url} style={{ position: 'fixed', inset: 0, width: '100vw', height: '100vh', border: 'none' }} />;
}
