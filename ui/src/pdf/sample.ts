// The built-in receipt shown by the full-window preview page.
import type { Receipt } from '../commands';

const loadedAt = new Date().toISOString();

export function previewSampleReceipt(isVoid = false): Receipt {
  return {
    id: 'sample',
    receipt_number: 'RCP-0007',
    client_name: 'Sri Sarada Degree College, Nandyal',
    client_contact: 'TAN: HYDS04217C · accounts@saradacollege.example.in',
    service_description: 'E-TDS Return filing 24Q2 & 26Q2 (2025-26) F.Y — includes conversion and NSDL charges',
    amount: 1200,
    amount_in_words: 'One Thousand Two Hundred Rupees Only',
    payment_mode: 'Bank Transfer',
    date: '2026-08-02',
    status: isVoid ? 'void' : 'active',
    created_at: loadedAt,
    client_id: null,
    paid: true,
  };
}
