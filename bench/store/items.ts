import type { Kala } from '../../web/store/reference-records';

/** A large shop's catalogue: every fifth item without a barcode, a third with stock control. */
export function makeBenchKala(count: number, groupOf: (i: number) => string = (i) => String(i % 40)): Kala[] {
  return Array.from({ length: count }, (_, i) => ({
    id: String(100000 + i),
    code: `K${i}`,
    name: `کالای آزمایشی شماره ${i}`,
    groupId: groupOf(i),
    barcodes: i % 5 === 0 ? [] : [{ barcode: `626${String(i).padStart(10, '0')}` }],
    sellPrice: String(10000 + (i % 997) * 100),
    vahedName: 'عدد',
    darsadeMaliat: 9,
    vazni: i % 17 === 0,
    mojodi: String(i % 300),
    controlMojodi: i % 3 === 0,
    imageUrl: null,
  }));
}
